// What the MRST and MRST QED entries share: the 49 x 37 lattice in (ln x,
// ln Q^2) evaluated by bcub2, which prints nothing. NaN x or Q: NaN (charm,
// bottom and top stay 0 where the family sets them so). x = 0, negative or
// infinite x make ln x -inf, NaN or inf, and a Q^2 that overflows ln Q^2
// inf: the continuation's arithmetic. Above the last x node bcub2 gives 0
// while Q^2 lies inside the lattice and has no defined value above it
// (arithmetic there). Everything else, Q^2 = 0 included, is a number.
// alpha_s is the core's alphamrs (five flavours at most): NaN for NaN and
// Q <= 0, the arithmetic of a running to Q^2 = 0 or inf or towards the
// Landau pole, numbers from 0.4 GeV up.
#pragma once

#include <cmath>

#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile::mrst {

inline Outcome densities(double x, double Q) {
    const double q2 = Q * Q;
    if (std::isnan(x) || std::isnan(q2)) return nan();
    if (x <= 0 || std::isinf(x) || std::isinf(q2) || (x > 1 && q2 > 1e7)) return arithmetic();
    return numbers();
}

inline Outcome alphas(double Q) {
    if (std::isnan(Q) || Q <= 0) return nan();
    const double q2 = Q * Q;
    if (q2 == 0 || std::isinf(q2) || Q < 0.4) return arithmetic();
    return numbers();
}

// the charm and bottom sub-lattices start at 2.045 (single precision) and 18.5 GeV^2
inline const std::vector<double> q_edges{std::sqrt(1.25), std::sqrt(1e7),
                                         std::sqrt(static_cast<double>(2.045f)), std::sqrt(18.5)};

}  // namespace kelvor::hostile::mrst
