// MRST2006: Q^2 = Q*Q strictly inside a threshold pair (m^2 - 1e-6, m^2) is
// moved to the pair's lower node. A NaN x or Q gives NaN at once, without a
// message (the backend's choice, docs/mrst.md: the range tests below would
// otherwise give zeros, numbers, for a NaN x with Q^2 < 1). Then x <= 0,
// x > 1 or Q^2 < 1 prints "Error in GetOnePDF: x,qsq = " with x and that Q^2
// and gives zeros; otherwise x below 1e-6 or Q^2 above 1e9 prints "Warning in
// GetOnePDF, extrapolating: f = ", 0, ", x = ", x, ", q = " and Q, and
// continues the edge nodes. Nothing stops. A Q^2 that overflows: the
// continuation's arithmetic; everything else numbers. alpha_s as MRST.
#include <cmath>

#include "frame/message.hpp"
#include "tests/hostile/families/mrst.hpp"

namespace kelvor::hostile {
namespace {

constexpr double mc2 = 1.43 * 1.43, mb2 = 4.3 * 4.3;  // the format's thresholds
constexpr double pair_gap = 0.000001;

Outcome densities(const Family&, int, double x, double Q) {
    double qsq = Q * Q;
    if (mc2 - pair_gap < qsq && qsq < mc2) qsq = mc2 - pair_gap;
    if (mb2 - pair_gap < qsq && qsq < mb2) qsq = mb2 - pair_gap;
    if (std::isnan(x) || std::isnan(qsq)) return nan();
    if (x <= 0 || x > 1 || qsq < 1)
        return numbers({message_line("Error in GetOnePDF: x,qsq = ", x, qsq)});
    std::vector<std::string> lines;
    if (x < 1e-6 || qsq > 1e9)
        lines.push_back(frame::message()
                            .text("Warning in GetOnePDF, extrapolating: f = ")
                            .integer(0)
                            .text(", x = ")
                            .real(x)
                            .text(", q = ")
                            .real(Q)
                            .line());
    if (std::isinf(qsq)) return arithmetic(lines);
    return numbers(lines);
}

Outcome alphas(const Family&, int, double Q) { return mrst::alphas(Q); }

}  // namespace

extern const Family mrst2006_hostile{
    .what = "mrst2006",
    .members = 30,  // the set always holds members 0..30
    .options = {},
    // x from 1e-6 to 1, Q^2 from 1 to 1e9 GeV^2, the threshold pairs
    .x_edges = {1e-6, 1.0},
    .q_edges = {1.0, std::sqrt(1e9), 1.43, std::sqrt(mc2 - pair_gap), 4.3,
                std::sqrt(mb2 - pair_gap)},
    .photon = false,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 30,
    // nmem line, then member 0: 63 x 48 lines
    .first_member_lines = 1 + 63 * 48,
    .previous_members = 30,
};

}  // namespace kelvor::hostile
