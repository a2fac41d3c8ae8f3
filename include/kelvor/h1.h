/* The H1 backend: eight densities on a 100 x 86 lattice in ln x, ln Q^2, in
 * single precision, bilinear within a cell and continued linearly outside;
 * alpha_s from two built-in tables (leading and next-to-leading order). */
#ifndef KELVOR_H1_H
#define KELVOR_H1_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void h1read(int32_t* nset);
void h1alfa(double* alfas, double* Q);
void h1init(double* Eorder, double* Q2fit);
void h1pdf(int32_t* mem);
void h1evolve(double* x, double* Q, double* f);
void alphah1(double* alfas, double* Q);
void alphah1lo(double* alfas, double* Q);
void alphah1nlo(double* alfas, double* Q);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_H1_H */
