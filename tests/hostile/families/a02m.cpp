// A02M: as ABKM09, but the Q^2 warning is printed below 0.8 and above 2e8 and
// the densities are frozen at their node-1 and node-20 values there (no
// continuation to Q^2 = 0); x is clamped into [1e-7, 1] after the x warning.
// Nothing stops; NaN x or Q: NaN, after the warning
// of the other variable where it is out of range.
#include <cmath>

#include "frame/message.hpp"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

std::vector<std::string> warnings(double x, double Q, bool with_x) {
    const double q2 = Q * Q;
    std::vector<std::string> lines;
    if (q2 < 0.8 || q2 > 2e8)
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

extern const Family a02m_hostile{
    .what = "a02m",
    .members = 17,  // the set always holds members 0..17
    .options = {},
    .x_edges = {1e-7, 0.3, 1.0},
    .q_edges = {std::sqrt(0.8), std::sqrt(2e8)},
    .photon = false,
    .always_zero = {},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 17,
    .first_member_lines = 1 + 98 * 20,
    .previous_members = 17,
};

}  // namespace kelvor::hostile
