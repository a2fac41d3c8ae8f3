/* The ABKM09 backend: alpha_s and nine densities for members 0..25 on a
 * built-in lattice of 99 x places by 20 Q^2 nodes (0.8 .. 2e8 GeV^2), cubic
 * splines along x and quadratic interpolation in ln ln(Q^2/0.04); below
 * Q^2 = 1 the densities are continued by a cubic in Q^2 that vanishes at 0.
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 * Each slot holds its own set and its own selected member.
 */
#ifndef KELVOR_ABKM09_H
#define KELVOR_ABKM09_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the set's section from the open set file into slot *nset. */
void abkm09read(int32_t* nset);
/* Prepares the current slot's set for evaluation. */
void abkm09init(void);
/* Selects member *mem (0..25) of the current slot's set; another member
 * prints the member message and stops. */
void abkm09pdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12], for the current slot's member. */
void abkm09evolve(double* x, double* Q, double* f);
/* alpha_s at Q for the current slot's member. */
void abkm09alfa(double* alfas, double* Q);
/* Cubic-spline coefficients b, c, d (n each) through the n points (x, y),
 * x increasing: y(i) + b(i) t + c(i) t^2 + d(i) t^3 on [x(i), x(i+1)]. */
void abkm09spline(int32_t* n, double* x, double* y, double* b, double* c, double* d);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_ABKM09_H */
