// HERA grid: nothing stops or prints. The degree-four polynomial of the
// window nearest the point is evaluated in x and Q^2 themselves: every finite
// point near the lattice gives numbers (x <= 0 and Q^2 = 0 included); x of
// 1e300, infinite x or an infinite Q^2 follow the arithmetic. NaN x or Q:
// NaN. f(+-6) are zero. alpha_s: a0toa1 from the member's alpha_s at the Z
// mass: NaN for NaN, the arithmetic of a running to Q^2 = 0 or inf (it may
// fail and give NaN), numbers elsewhere in the sweep.
#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(x) || std::isnan(q2)) return nan();
    if (std::fabs(x) > 1e10 || std::isinf(q2)) return arithmetic();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(q2)) return nan();
    if (q2 == 0 || std::isinf(q2)) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family heragrid_hostile{
    .what = "heragrid",
    .members = 2,
    .options = {},
    // the computed lattice: x from 1e-6 (joint near 0.01) to 10^-0.01, Q^2
    // from 1 to 10^(0.051881438493728636 * 160) GeV^2
    .x_edges = {1e-6, 0.01, std::pow(10.0, -0.01)},
    .q_edges = {1.0, std::sqrt(std::pow(10.0, 0.051881438493728636 * 160))},
    .photon = false,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, three discarded runs of 23 lines, then member 0: 8
    // flavours by 161 Q^2 nodes, 23 lines each
    .first_member_lines = 1 + 3 * 23 + 8 * 161 * 23,
};

}  // namespace kelvor::hostile
