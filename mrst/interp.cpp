// The MRST interpolation routines: cell search, three-point derivative, and
// the bicubic coefficients and evaluation of one density over the literal
// coefficient table (member dimension 31, value grid column length 49).
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/mrst.h"
#include "mrst/bicubic.hpp"

namespace {

namespace m = kelvor::mrst;

constexpr int members = 31;       // member dimension of every coefficient table
constexpr int column = 49;        // column length of the value grid
constexpr int max_x_nodes = 49;   // the working tables of bcub1
constexpr int max_q2_nodes = 37;

// A call whose sizes would take a routine outside its tables stops with a
// message naming the routine and the values.
[[noreturn]] void refuse(const char* routine, const std::string& what) {
    kelvor::frame::message().text(std::string(routine) + ": " + what).emit();
    kelvor::frame::stop();
}

void check_call(const char* routine, int member, int nx, int nq) {
    if (member < 0 || member >= members)
        refuse(routine, "member " + std::to_string(member) + " is outside 0.." + std::to_string(members - 1));
    if (nx < 2 || nq < 2)
        refuse(routine, "a lattice of " + std::to_string(nx) + " x " + std::to_string(nq) +
                            " nodes has no cell");
}

m::LiteralTable table_of(int32_t* mem, int32_t* nx, int32_t* nq, double* xx, double* qq, double* cc) {
    return {{xx, *nx, qq, *nq}, cc, members, static_cast<std::size_t>(*mem)};
}

}  // namespace

extern "C" {

int32_t locx(double* xx, int32_t* n, double* x) {
    if (*n < 1) return 0;
    return m::locate(xx, *n, *x);
}

double polderiv(double* x1, double* x2, double* x3, double* y1, double* y2, double* y3) {
    return m::three_point(*x1, *x2, *x3, *y1, *y2, *y3);
}

void bcub1(int32_t* mem, int32_t* nx, int32_t* nq, double* xx, double* qq, double* f, double* cc) {
    check_call("bcub1", *mem, *nx, *nq);
    if (*nx > max_x_nodes || *nq > max_q2_nodes)
        refuse("bcub1", "a lattice of " + std::to_string(*nx) + " x " + std::to_string(*nq) +
                            " nodes exceeds 49 x 37");
    double d1[max_x_nodes * max_q2_nodes], d2[max_x_nodes * max_q2_nodes],
        d12[max_x_nodes * max_q2_nodes];
    m::fill_literal(static_cast<std::size_t>(*mem), members, {xx, *nx, qq, *nq}, m::no_thresholds, f,
                    column, cc, d1, d2, d12);
}

void bcub3(int32_t* mem, double* x, double* q, int32_t* nx, int32_t* nq, double* xx, double* qq,
           double* cc, double* result) {
    check_call("bcub3", *mem, *nx, *nq);
    m::interpolate(table_of(mem, nx, nq, xx, qq, cc), *x, *q, result);
}

void bcub2(int32_t* mem, double* x, double* q, int32_t* nx, int32_t* nq, double* xx, double* qq,
           double* cc, double* result) {
    check_call("bcub2", *mem, *nx, *nq);
    m::evaluate(table_of(mem, nx, nq, xx, qq, cc), *x, *q, result, [](double* out) { *out = 0.0; });
}

}  // extern "C"
