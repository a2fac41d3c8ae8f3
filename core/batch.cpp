// Batch evaluation: many points of one slot in one call. The slot is looked up
// and its set found once; the points then go to the family's batch path (or
// its single evaluation, point by point) with the photon zeroed first, so the
// results are those of the single calls.
#include "kelvor/batch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cxx_call.hpp"
#include "core/fail.hpp"
#include "core/guard.hpp"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::core {
namespace {

constexpr std::size_t flavours = 13;

// The backend's evolve for the loaded slot nset, made current with its member
// in NAME for the backends that take it from there: what every single call
// does before its point.
auto dispatch(int nset, const char* caller) {
    Slot& s = slot(nset, caller);
    if (!s.loaded) fail(std::string(caller) + ": slot " + std::to_string(nset) + " holds no set");
    set_current_slot(nset);
    if (s.backend->member_from_name_block) publish_member(s.member);
    return s.backend->evolve;
}

void evolve_points(int nset, std::size_t n, const double* x, const double* Q, double* f,
                   double* photon, const char* caller) {
    const auto evolve = dispatch(nset, caller);
    const Slot& s = slot(nset, caller);
    if (s.data) {
        check_slot_member(s, nset, caller);
        std::vector<double> scratch(photon ? 0 : n);
        double* p = photon ? photon : scratch.data();
        std::fill_n(p, n, 0.0);
        evaluate_points(*s.backend, *s.data, s.member, n, x, Q, f, p);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double x_in = x[i], q_in = Q[i], ph = 0.0;
        evolve(&x_in, &q_in, f + flavours * i, &ph);
        if (photon) photon[i] = ph;
    }
}

}  // namespace
}  // namespace kelvor::core

extern "C" {

void kelvor_evolve_points(int32_t* nset, size_t n, const double* x, const double* Q, double* f) {
    kelvor::core::c_entry(
        [&] { kelvor::core::evolve_points(*nset, n, x, Q, f, nullptr, "kelvor_evolve_points"); });
}

void kelvor_evolve_points_photon(int32_t* nset, size_t n, const double* x, const double* Q,
                                 double* f, double* photon) {
    kelvor::core::c_entry([&] {
        kelvor::core::evolve_points(*nset, n, x, Q, f, photon, "kelvor_evolve_points_photon");
    });
}

}  // extern "C"

namespace KELVOR {
namespace {

void checked_batch(int nset, std::span<const double> x, std::span<const double> Q,
                   std::span<double> f, std::span<double> photon) {
    using kelvor::core::fail;
    const std::size_t n = x.size();
    if (Q.size() != n)
        fail("xfx: " + std::to_string(n) + " values of x but " + std::to_string(Q.size()) +
             " of Q");
    if (f.size() != kelvor::core::flavours * n)
        fail("xfx: " + std::to_string(n) + " points need " +
             std::to_string(kelvor::core::flavours * n) + " densities, the array holds " +
             std::to_string(f.size()));
    if (!photon.empty() && photon.size() != n)
        fail("xfx: " + std::to_string(n) + " points need " + std::to_string(n) +
             " photon densities, the array holds " + std::to_string(photon.size()));
    kelvor::core::evolve_points(nset, n, x.data(), Q.data(), f.data(),
                                photon.empty() ? nullptr : photon.data(), "xfx");
}

}  // namespace

// A refused point or a wrong size throws Error, as every call of the C++
// interface does.
void xfx(int nset, std::span<const double> x, std::span<const double> Q, std::span<double> f,
         std::span<double> photon) {
    kelvor::core::cxx_call([&] { checked_batch(nset, x, Q, f, photon); });
}

}  // namespace KELVOR
