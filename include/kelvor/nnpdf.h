/* The NNPDF backends: replica ensembles of x*f tables on a lattice of 60
 * (NNPDF 1.x) or 100 (NNPDF 2.0) x nodes by 50 Q^2 nodes, interpolated by
 * repeated Neville passes: cubic in x and in ln Q^2 (1.x), cubic in x and
 * linear in ln Q^2 (2.0). alpha_s comes from the core's alphannpdf, which
 * reads the blocks nnpdf10evflags, nnpdf10evscale and nnpdf10vfns (kelvor.h)
 * that the init operations fill.
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 * Slots are 1..3. The member evaluated is NAME.mem, which the core sets to the
 * member of the addressed slot before every call.
 */
#ifndef KELVOR_NNPDF_H
#define KELVOR_NNPDF_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Blocks ------------------------------------------------------------ */

/* NREP (the highest replica number) of the NNPDF 1.x set read last. */
struct kelvor_nnpdf10cnrep_block {
    int32_t nrep;
};
extern struct kelvor_nnpdf10cnrep_block nnpdf10cnrep;

/* NREP of the NNPDF 2.0 set read last. */
struct kelvor_nnpdf20cnrep_block {
    int32_t nrep;
};
extern struct kelvor_nnpdf20cnrep_block nnpdf20cnrep;

/* ---- NNPDF 1.x operations ---------------------------------------------- */

/* Reads the set's section from the open set file into slot *nset. */
void nnpdfintread(int32_t* nset);
/* Fills the alpha_s blocks from the core's answers for slot *nset and returns
 * the set's fit scale Q^2 in *Q2fit; *Eorder is not read. */
void nnpdfintinit(int32_t* nset, double* Eorder, double* Q2fit);
/* Checks *mem (a negative member stops); keeps nothing. */
void nnpdfintpdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12], for the current slot and NAME.mem. */
void nnpdfintevolve(double* x, double* Q, double* f);
/* alpha_s at *Q of the current slot's set (alphannpdf). */
void nnpdfintalfa(double* alfas, double* Q);

/* ---- NNPDF 2.0 operations ---------------------------------------------- */

void nnpdfint20read(int32_t* nset);
void nnpdfint20init(int32_t* nset, double* Eorder, double* Q2fit);
void nnpdfint20pdf(int32_t* mem);
void nnpdfint20evolve(double* x, double* Q, double* f);
void nnpdfint20alfa(double* alfas, double* Q);

/* ---- Numeric routines -------------------------------------------------- */

/* The bracket of *x in the increasing xa[0..*n-1], counted from 1: the
 * largest k with xa(k) <= x, 1 below xa(1), n at or above xa(n). */
int32_t qx_jisearch(int32_t* n, double* xa, double* x);
/* Neville's interpolation through the *n points (xa, ya), 1 <= n <= 1000:
 * *y the value at *x, *dy the last correction added. Two equal abscissae
 * stop with "failure in polint". */
void qx_polint(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy);
/* Two-dimensional interpolation at (*x1, *x2): qx_polint along x2a for each
 * row j = 1..m, then along x1a through the m row values. ya has the leading
 * dimension 1000: entry (j, k) is ya[(j-1) + 1000*(k-1)]. 1 <= m, n <= 1000. */
void qx_polin2(double* x1a, double* x2a, double* ya, int32_t* m, int32_t* n, double* x1,
               double* x2, double* y, double* dy);
/* Cubic-spline coefficients along x (linear x as abscissa, end conditions of
 * matched third divided differences) through the first 60 x nodes of the
 * current slot and the values of flavour *ifl (-6..6) at Q^2 node *iq (1..50)
 * of pool entry *ientry, where slot s's member m is entry (s-1)*101 + m.
 * b, c, d are (60, 50, 13) tables; entry (i, iq, ifl) is
 * [(i-1) + 60*(iq-1) + 3000*(ifl+6)], written for i = 1..60. */
void qx_jspline(double* b, double* c, double* d, int32_t* ifl, int32_t* iq, int32_t* ientry);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_NNPDF_H */
