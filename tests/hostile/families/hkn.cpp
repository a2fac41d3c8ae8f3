// HKN: x below 1e-9 or above 1 stops with " FF WARNING: OUT OF RANGE --> X ="
// and x in 1PE12.3; then Q^2 = Q*Q below 1 or above 1e8 with "... Q2 =" and
// Q^2 (the bounds themselves are accepted). NaN passes both tests and gives
// NaN. Everything inside gives numbers; b, bbar, t, tbar are zero. alpha_s is
// the backend's two-loop formula in ln(Q^2 / Lambda^2) (order-alphas 1):
// NaN for NaN, the arithmetic of ln 0 or ln inf for Q^2 = 0 or inf, numbers
// for every other Q of the sweep.
#include <cmath>

#include "frame/message.hpp"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

std::string range_stop(const char* what, double v) {
    return std::string(" FF WARNING: OUT OF RANGE --> ") + what + " =" + frame::field_es(v, 12, 3);
}

Outcome densities(const Family&, int, double x, double Q) {
    const double q2 = Q * Q;
    if (x < 1e-9 || x > 1) return stop(range_stop("X", x));
    if (q2 < 1 || q2 > 1e8) return stop(range_stop("Q2", q2));
    if (std::isnan(x) || std::isnan(Q)) return nan();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(q2)) return nan();
    if (q2 == 0 || std::isinf(q2)) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family hkn_hostile{
    .what = "hkn",
    .members = 2,
    .options = {},
    // the built-in lattice: x from 1e-9 (joints at 1e-3 and 0.1) to 1, Q^2
    // from 1 to 1e8 GeV^2
    .x_edges = {1e-9, 1e-3, 0.1, 1.0},
    .q_edges = {1.0, 1e4},
    .photon = false,
    .always_zero = {-6, -5, 5, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, then member 0: 33 Q^2 nodes by 116 x nodes, one line each
    .first_member_lines = 1 + 33 * 116,
};

}  // namespace kelvor::hostile
