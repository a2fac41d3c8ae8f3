/* Two free-standing numeric routines: a two-piece fit function of x and the
 * clearing of a vector of doubles. */
#ifndef KELVOR_UTIL_H
#define KELVOR_UTIL_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The two-piece fit function of x with coefficients p[0..9]. Up to xb:
 *   p1 + p2 s + p3 s^2 + p4 (x - x0) + p5 (x - x0)^2;
 * above xb, with L1 = ln(xb/x0), A = xb - x0, d = x - xb, L2 = ln(x/xb) and
 * e = 4 (n - 2)(n - 1) + 19:
 *   [p1 + p2 L1 + p3 L1^2 + p4 A + p5 A^2] + p6 d + p7 d^2 + p8 d^3 + p9 d^e + p10 L2,
 * summed in that order. The pieces meet at xb when s = ln(xb/x0) there.
 * No argument is changed. */
double eks_ratio(double* x, double* s, double* x0, double* xb, double* p, int32_t* n);

/* Sets a[0..n-1] to 0; nothing for n <= 0. */
void dvzero(double* a, int32_t* n);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_UTIL_H */
