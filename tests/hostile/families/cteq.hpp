// What the CTEQ6 and CTEQ6.5/6.6 entries share. evolve asks the density
// routine for each parton code in turn, and each code runs the checks in the
// algorithm's order: x < 0 or x > 1 stops with "X out of range in ROUTINE: "
// and x, then Q below Lambda with "Q out of range in ROUTINE: " and Q (so
// the first code stops, before any warning); x = 1 gives 0 at a scale; a
// NaN x or Q (x = 1 included) gives NaN without a warning (the backends'
// choice, docs/cteq.md); then x
// below xlow and Q outside Qlow..Qhigh print " WARNING:  X=" / " WARNING:
// Q=" with the value in E12.5 and " OUT OF RANGE", counted per backend and
// process: ten of each, the tenth followed by "more warning messages like
// the last suppressed.". An x whose square underflows to 0 (x = 0, the
// denormals, 1e-300) meets the small-x branch's division by x twice, which
// passes the largest double below about 1e-181 (its arithmetic: inf or NaN),
// an infinite Q an infinite ln ln(Q/Lambda); everything else is
// a number. alpha_s is pi * ctqxalpi: NaN for NaN and below Lambda,
// the arithmetic of Q^2 = inf, numbers at every other Q of the sweep.
#pragma once

#include <cmath>
#include <string>

#include "frame/message.hpp"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile::cteq {

// the writer's table: Lambda (five flavours, NLO), xlow, Qlow and Qhigh
constexpr double lambda = 0.2262337238298315;
constexpr double xlow = 1e-6, qlow = 1.3, qhigh = 1e5;

inline std::string warning(const char* what, double v) {
    return std::string(" WARNING:  ") + what + "=" + frame::field_e(v, 12, 5) + " OUT OF RANGE";
}

inline Outcome densities(const std::string& routine, int codes, double x, double Q) {
    if (x < 0 || x > 1) return stop(message_line("X out of range in " + routine + ": ", x));
    if (Q < lambda) return stop(message_line("Q out of range in " + routine + ": ", Q));
    if (x == 1 && !std::isnan(Q)) return numbers();
    if (std::isnan(x) || std::isnan(Q)) return nan();
    Outcome out = numbers();
    for (int k = 0; k < codes; ++k) {
        if (x < xlow) out.counted.push_back(warning("X", x));
        if (Q < qlow || Q > qhigh) out.counted.push_back(warning("Q", Q));
    }
    if (x * x == 0 || std::isinf(Q)) out.kind = Outcome::Kind::arithmetic;
    return out;
}

inline Outcome alphas(double Q) {
    if (std::isnan(Q) || Q < lambda) return nan();
    if (std::isinf(Q * Q)) return arithmetic();
    return numbers();
}

// The cut set is member 0 alone, its whole section cut (the text lines
// between the members are the writer's own).
inline Family entry(std::string what, Outcome (*d)(const Family&, int, double, double)) {
    return Family{
        .what = std::move(what),
        .members = 2,
        .options = {},
        // the writer's table: x from xlow = 1e-6 to 1, Q from 1.3 to 1e5 GeV
        .x_edges = {xlow, 1.0},
        .q_edges = {qlow, qhigh},
        .photon = false,
        .always_zero = {-6, 6},
        .densities = d,
        .alphas = [](const Family&, int, double Q) { return alphas(Q); },
        .cut_members = 0,
        .first_member_lines = 0,
        .counted_limit = 20,
        .counted_suppressed = frame::message().text("more warning messages like the last suppressed.").line(),
    };
}

}  // namespace kelvor::hostile::cteq
