/* The A02M backend: the lattice and splines of the ABKM09 backend for
 * members 0..17, with a large-x factor (1 - x)^n taken out of each density
 * before the spline and put back after interpolation; densities frozen below
 * Q^2 = 0.8 and above 2e8 GeV^2, alpha_s linear in ln ln(Q^2/0.04).
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 * Each slot holds its own set and its own selected member.
 */
#ifndef KELVOR_A02M_H
#define KELVOR_A02M_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the set's section from the open set file into slot *nset. */
void a02mread(int32_t* nset);
/* Prepares the current slot's set for evaluation. */
void a02minit(void);
/* Selects member *mem (0..17) of the current slot's set; another member
 * prints the member message and stops. */
void a02mpdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12], for the current slot's member. */
void a02mevolve(double* x, double* Q, double* f);
/* alpha_s at Q for the current slot's member. */
void a02malfa(double* alfas, double* Q);
/* The spline routine of the ABKM09 backend (abkm09spline), under this name. */
void a02mspline(int32_t* n, double* x, double* y, double* b, double* c, double* d);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_A02M_H */
