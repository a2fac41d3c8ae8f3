// The zero finder of mstwdzerox for any function: the exported routine takes
// a C function pointer, the alpha_s root search a function of its own state.
#pragma once

#include <cstdint>

namespace kelvor::mstw {

struct ZeroFunction {
    double (*call)(void* context, double x);
    void* context;
};

// mstwdzerox's algorithm and reports (mstw.h).
double find_zero(double a0, double b0, double eps, std::int32_t maxf, ZeroFunction f, std::int32_t mode);

}  // namespace kelvor::mstw
