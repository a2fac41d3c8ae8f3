// The two-piece fit function of x: a quadratic in s and x - x0 up to xb,
// continued above xb by a polynomial in x - xb, a high power of it and a
// logarithm, each term added in turn.
#include <cmath>
#include <cstdint>

#include "kelvor/util.h"

namespace {

// The exponent 4 (n - 2)(n - 1) + 19: the product in 32-bit integers
// (wrapping around as two's complement for n far beyond any use), then
// scaled in double precision.
double high_power(std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);
    const auto product = static_cast<std::int32_t>((u - 2u) * (u - 1u));
    return 8.0 * 0.5 * static_cast<double>(product) + 19.0;
}

}  // namespace

extern "C" double eks_ratio(double* x, double* s, double* x0, double* xb, double* p,
                            int32_t* n) {
    const double xv = *x;
    if (xv <= *xb) {
        const double sv = *s, dx = xv - *x0;
        return p[0] + p[1] * sv + p[2] * (sv * sv) + p[3] * dx + p[4] * (dx * dx);
    }
    const double l1 = std::log(*xb / *x0);
    const double a = *xb - *x0;
    const double d = xv - *xb;
    const double l2 = std::log(xv / *xb);
    const double bracket = p[0] + p[1] * l1 + p[2] * (l1 * l1) + p[3] * a + p[4] * (a * a);
    double r = bracket + p[5] * d;
    r = r + p[6] * (d * d);
    r = r + p[7] * (d * d * d);
    r = r + p[8] * std::pow(d, high_power(*n));
    r = r + p[9] * l2;
    return r;
}
