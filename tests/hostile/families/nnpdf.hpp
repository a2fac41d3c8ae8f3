// What the NNPDF 1.x and 2.0 entries share: the range warnings of evolve
// and the outcomes of the Neville tableau at hostile points.
//
// evolve first prints, for x outside the set's x-range, "  PARTON
// INTERPOLATION: X OUT OF RANGE -- STOP" and the line "X= " x " XMAX, XMIN = "
// xmax xmin, then for Q^2 = Q*Q outside its q2-range the Q2 heading and
// "Q2 ,Q2MIN, Q2MAX = " Q^2 Q2min Q2max; nothing stops there. Then: NaN x or
// Q, or x < 0 (ln x), give NaN; x = 0, infinite x or Q^2 = 0 or inf make the
// tableau's abscissae infinite (its arithmetic); a finite x so large that its
// distances to the window's nodes round to one value stops with "failure in
// polint" (whatever Q is: the pass along x divides by the distances alone);
// every other point is a number (the edge windows continued).
// alpha_s is the core's running from the header's reference: NaN for NaN and
// Q <= 0 (the core's services give NaN for scales <= 0), the arithmetic of
// a running to Q^2 = 0 or inf, numbers at the scales of the sweep from 1 GeV.
#pragma once

#include <cmath>

#include "frame/message.hpp"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile::nnpdf {

struct Ranges {
    double xmin, xmax = 1.0, q2min = 2.0, q2max = 1e8;  // the writer's header
};

inline Outcome densities(const Ranges& r, double x, double Q) {
    std::vector<std::string> lines;
    if (x < r.xmin || x > r.xmax) {
        lines.push_back("  PARTON INTERPOLATION: X OUT OF RANGE -- STOP");
        lines.push_back(frame::message().text("X= ").real(x).text(" XMAX, XMIN = ").real(r.xmax)
                            .real(r.xmin).line());
    }
    const double q2 = Q * Q;
    if (q2 < r.q2min || q2 > r.q2max) {
        lines.push_back("  PARTON INTERPOLATION: Q2 OUT OF RANGE -- STOP");
        lines.push_back(frame::message().text("Q2 ,Q2MIN, Q2MAX = ").real(q2).real(r.q2min)
                            .real(r.q2max).line());
    }
    // the x pass's denominators depend on x and the nodes alone
    if (std::isfinite(x) && x > 1e16) {
        lines.push_back(frame::message().text("failure in polint").line());
        return {Outcome::Kind::stop, lines, 1};
    }
    if (std::isnan(x) || std::isnan(q2) || x < 0) return nan(lines);
    if (x == 0 || std::isinf(x) || q2 == 0 || std::isinf(q2)) return arithmetic(lines);
    return numbers(lines);
}

inline Outcome alphas(double Q) {
    if (std::isnan(Q) || Q <= 0) return nan();
    const double q2 = Q * Q;
    if (q2 == 0 || std::isinf(q2) || Q < 0.5) return arithmetic();
    return numbers();
}

}  // namespace kelvor::hostile::nnpdf
