// ABKM09: nothing stops. Q^2 = Q*Q below 1 or above 2e8 prints the Q^2
// warning, then x below 1e-7 or above 1 the x warning (each value in G12.3);
// x is clamped into [1e-7, 1], Q^2 above 2e8 to 2e8, and below 1 the cubic
// in Q^2 continues the densities to 0 at Q^2 = 0: numbers, infinities
// included. NaN x or Q: NaN, after the warning
// of the other variable where it is out of range. alpha_s: the Q^2 warning, frozen
// at the ends; NaN for NaN.
#include <cmath>

#include "frame/message.hpp"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

std::vector<std::string> warnings(double x, double Q, bool with_x) {
    const double q2 = Q * Q;
    std::vector<std::string> lines;
    if (q2 < 1 || q2 > 2e8)
        lines.push_back("  WARNING:  Q^2 VALUE IS OUT OF RANGE   " + frame::field_g(q2, 12, 3));
    if (with_x && (x < 1e-7 || x > 1))
        lines.push_back("  WARNING:   X  VALUE IS OUT OF RANGE   " + frame::field_g(x, 12, 3));
    return lines;
}

Outcome densities(const Family&, int, double x, double Q) {
    if (std::isnan(x) || std::isnan(Q)) return nan(warnings(x, Q, true));
    return numbers(warnings(x, Q, true));
}

Outcome alphas(const Family&, int, double Q) {
    if (std::isnan(Q)) return nan();
    return numbers(warnings(0.0, Q, false));
}

}  // namespace

extern const Family abkm09_hostile{
    .what = "abkm09",
    .members = 25,  // the set always holds members 0..25
    .options = {},
    // the built-in lattice: x from 1e-7, the joint at 0.3, 1; Q^2 nodes from
    // 0.8 to 2e8 GeV^2, the continuation below Q^2 = 1
    .x_edges = {1e-7, 0.3, 1.0},
    .q_edges = {std::sqrt(0.8), 1.0, std::sqrt(2e8)},
    .photon = false,
    .always_zero = {},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 25,
    // npdf, then member 0: 98 x nodes by 20 Q^2 nodes, one line each
    .first_member_lines = 1 + 98 * 20,
    .previous_members = 25,
};

}  // namespace kelvor::hostile
