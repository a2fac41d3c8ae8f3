// H1: evolve never stops. ln x is taken in double and rounded to single, ln Q^2
// in single precision from Q^2 rounded to single: a NaN logarithm (NaN x or
// Q, negative x) gives NaN in all thirteen entries; an infinite one (x = 0 or
// inf, Q^2 = 0 or overflowing in single precision) continues the end cell to
// infinity; every other point, far outside the lattice included, is the
// linear continuation of a cell: numbers. Q enters only squared. alpha_s
// interpolates its table in ln Q^2 in double precision: NaN for NaN, the end
// segment continued to infinity for Q^2 = 0 or inf, numbers otherwise.
#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    const float lnx = static_cast<float>(std::log(x));
    const float q2 = static_cast<float>(Q * Q);
    const float lnq2 = std::log(q2);
    if (std::isnan(lnx) || std::isnan(lnq2)) return nan();
    if (std::isinf(lnx) || std::isinf(lnq2)) return arithmetic();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    const double l = std::log(Q * Q);
    if (std::isnan(l)) return nan();
    if (std::isinf(l)) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family h1_hostile{
    .what = "h1",
    .members = 2,
    .options = {},
    // the writer's lattice: x from 1e-4 to 1, Q^2 from 1 to 1e5 GeV^2
    .x_edges = {1e-4, 1.0},
    .q_edges = {1.0, std::sqrt(1e5)},
    .photon = false,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, 20 lines of x nodes, 18 of Q^2 nodes, then member 0: eight
    // tables of 1720 lines
    .first_member_lines = 1 + 20 + 18 + 8 * 1720,
};

}  // namespace kelvor::hostile
