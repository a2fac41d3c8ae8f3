// MSTW: evolve stops on x <= 0, x > 1 or Q <= 0 with "Error in MSTWevolve:
// x,qsq = " and x and Q^2 (Q^2 moved to the upper node of a threshold pair it
// falls inside), before anything else; NaN x or Q give NaN; a Q^2 that
// overflows is continued above the grid at log10 Q^2 = inf; everything else,
// x at 1 and Q^2 below 1 included, gives numbers. Top and antitop are always
// zero. alpha_s: NaN for NaN; Q^2 = 0 or infinite makes the evolution's
// logarithms infinite; any other Q (its sign does not enter) gives a number.
#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

constexpr double mcharm = 1.4, mbottom = 4.75;  // the writer's masses
constexpr double pair_gap = 1e-6;               // GeV^2 between the nodes of a pair

Outcome densities(const Family&, int, double x, double Q) {
    double qsq = Q * Q;
    for (double m : {mcharm, mbottom})
        if (m * m < qsq && qsq < m * m + pair_gap) qsq = m * m + pair_gap;
    if (x <= 0 || x > 1 || Q <= 0) return stop(message_line("Error in MSTWevolve: x,qsq = ", x, qsq));
    if (std::isnan(x) || std::isnan(Q)) return nan();
    if (std::isinf(qsq)) return arithmetic();
    return numbers();
}

Outcome alphas(const Family&, int, double Q) {
    if (std::isnan(Q)) return nan();
    const double r2 = Q * Q;
    if (r2 == 0 || std::isinf(r2)) return arithmetic();
    return numbers();
}

}  // namespace

extern const Family mstw_hostile{
    .what = "mstw",
    .members = 2,
    .options = {},
    .x_edges = {1e-6, 1.0},
    .q_edges = {1.0, std::sqrt(1e9), mcharm, std::sqrt(mcharm * mcharm + pair_gap), mbottom,
                std::sqrt(mbottom * mbottom + pair_gap)},
    .photon = true,
    .always_zero = {-6, 6},
    .densities = densities,
    .alphas = alphas,
    .cut_members = 1,
    // nmem line, then member 0: eleven header lines and 63 x 48 grid lines
    .first_member_lines = 1 + 11 + 63 * 48,
};

}  // namespace kelvor::hostile
