// GJR08: bilinear in (x, Q^2) on the fixed lattice, continued linearly from
// the edge intervals, with no message and no stop. The read marks every value
// at the Q^2 nodes below 0.5 GeV^2 undefined (NaN) in a set that is not the
// leading-order one (the writer's name is not GJR08LO...): Q^2 = Q*Q below 0.5
// gives NaN, as does NaN x or Q. x continued far beyond the lattice (1e300,
// +-inf) or an infinite Q^2: the continuation's arithmetic; every other point
// (negative x and Q included: Q enters squared) is a number. alpha_s: column 3
// at the first x node, linear in Q^2, the same.
#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(x) || std::isnan(q2) || q2 < 0.5) return nan();
    if (std::fabs(x) > 1e10 || std::isinf(q2)) return arithmetic();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(q2) || q2 < 0.5) return nan();
    if (std::isinf(q2)) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family gjr08_hostile{
    .what = "gjr08",
    .members = 2,
    .options = {},
    // x from 1e-9 (the joint at 0.1) to 1; Q^2 from 0.3, defined from 0.5,
    // to 1e8 GeV^2
    .x_edges = {1e-9, 0.1, 1.0},
    .q_edges = {std::sqrt(0.3), std::sqrt(0.5), 1e4},
    .photon = false,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, then member 0: 118 x nodes by 99 Q^2 nodes, one record each
    .first_member_lines = 1 + 118 * 99,
};

}  // namespace kelvor::hostile
