// The cubic spline of Forsythe, Malcolm and Moler's SPLINE: on [x(i), x(i+1)]
// the spline is y(i) + b(i) t + c(i) t^2 + d(i) t^3 with t = z - x(i). At each
// end the third derivative matches that of the cubic through the four end
// points; with three points those end conditions are dropped (the spline is
// then the parabola through them), with two it is the line. One routine,
// exported under the names of the ABKM09 and A02M families and run by HKN's
// lspline.
#include "fits/abkm09/spline.hpp"

#include <cstdint>

#include "kelvor/a02m.h"
#include "kelvor/abkm09.h"

namespace kelvor::abkm09 {

void spline(int n, const double* x0, const double* y0, double* b0, double* c0, double* d0) {
    if (n < 2) return;
    // counted from 1, as the routine is written
    auto x = [x0](int i) { return x0[i - 1]; };
    auto y = [y0](int i) { return y0[i - 1]; };
    auto b = [b0](int i) -> double& { return b0[i - 1]; };
    auto c = [c0](int i) -> double& { return c0[i - 1]; };
    auto d = [d0](int i) -> double& { return d0[i - 1]; };
    const int nm1 = n - 1;
    if (n < 3) {
        b(1) = (y(2) - y(1)) / (x(2) - x(1));
        c(1) = 0.0;
        d(1) = 0.0;
        b(2) = b(1);
        c(2) = 0.0;
        d(2) = 0.0;
        return;
    }

    // The tridiagonal system: b the diagonal, d the off-diagonal, c the
    // right-hand side (divided differences, then their differences).
    d(1) = x(2) - x(1);
    c(2) = (y(2) - y(1)) / d(1);
    for (int i = 2; i <= nm1; ++i) {
        d(i) = x(i + 1) - x(i);
        b(i) = 2.0 * (d(i - 1) + d(i));
        c(i + 1) = (y(i + 1) - y(i)) / d(i);
        c(i) = c(i + 1) - c(i);
    }

    // End conditions: third derivatives from the divided differences of the
    // four points at each end.
    b(1) = -d(1);
    b(n) = -d(n - 1);
    c(1) = 0.0;
    c(n) = 0.0;
    if (n > 3) {
        c(1) = c(3) / (x(4) - x(2)) - c(2) / (x(3) - x(1));
        c(n) = c(n - 1) / (x(n) - x(n - 2)) - c(n - 2) / (x(n - 1) - x(n - 3));
        c(1) = c(1) * (d(1) * d(1)) / (x(4) - x(1));
        c(n) = -c(n) * (d(n - 1) * d(n - 1)) / (x(n) - x(n - 3));
    }

    // Forward elimination.
    for (int i = 2; i <= n; ++i) {
        const double t = d(i - 1) / b(i - 1);
        b(i) = b(i) - t * d(i - 1);
        c(i) = c(i) - t * c(i - 1);
    }

    // Back substitution: c(i) becomes sigma(i).
    c(n) = c(n) / b(n);
    for (int ib = 1; ib <= nm1; ++ib) {
        const int i = n - ib;
        c(i) = (c(i) - d(i) * c(i + 1)) / b(i);
    }

    // The polynomial coefficients.
    b(n) = (y(n) - y(nm1)) / d(nm1) + d(nm1) * (c(nm1) + 2.0 * c(n));
    for (int i = 1; i <= nm1; ++i) {
        b(i) = (y(i + 1) - y(i)) / d(i) - d(i) * (c(i + 1) + 2.0 * c(i));
        d(i) = (c(i + 1) - c(i)) / d(i);
        c(i) = 3.0 * c(i);
    }
    c(n) = 3.0 * c(n);
    d(n) = d(n - 1);
}

}  // namespace kelvor::abkm09

extern "C" {

void abkm09spline(std::int32_t* n, double* x, double* y, double* b, double* c, double* d) {
    kelvor::abkm09::spline(*n, x, y, b, c, d);
}

void a02mspline(std::int32_t* n, double* x, double* y, double* b, double* c, double* d) {
    kelvor::abkm09::spline(*n, x, y, b, c, d);
}

}  // extern "C"
