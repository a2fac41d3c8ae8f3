/* The MRST family: the shared interpolation routines, and the MRST2006, MRST
 * and MRST QED grid backends (bicubic lattices with charm and bottom
 * sub-lattices; alpha_s from the core's alphamrs).
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 */
#ifndef KELVOR_MRST_H
#define KELVOR_MRST_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Interpolation routines -------------------------------------------- */

/* The cell of *x in the increasing table xx[0..*n-1], counted from 1: 1 on
 * the first node, n-1 on the last, j on an inner node j, 0 below the table
 * (and for NaN), n above it. */
int32_t locx(double* xx, int32_t* n, double* x);
/* The derivative at x2 of the parabola through (x1,y1), (x2,y2), (x3,y3). */
double polderiv(double* x1, double* x2, double* x3, double* y1, double* y2, double* y3);

/* The coefficient table cc of bcub1, bcub2, bcub3 holds members 0..30:
 * coefficient c(k, l) (k, l = 1..4, of t^(k-1) u^(l-1)) of cell (i, j) (from
 * 1) of member m is
 *   cc[m + 31(i-1) + 31 nx (j-1) + 31 nx nq (k-1) + 124 nx nq (l-1)].
 * The value grid f of bcub1 has a column length of 49: the value at node
 * (i, j) is f[(i-1) + 49 (j-1)]. xx[0..nx-1] and qq[0..nq-1] are the node
 * coordinates (strictly increasing). */
/* Fills the cells i = 1..nx-1, j = 1..nq-1 of member *m; nx <= 49, nq <= 37. */
void bcub1(int32_t* m, int32_t* nx, int32_t* nq, double* xx, double* qq, double* f, double* cc);
/* *result = the bicubic value at (*x, *q) inside the lattice (a point outside
 * takes the polynomial of the nearest edge cell). */
void bcub3(int32_t* m, double* x, double* q, int32_t* nx, int32_t* nq, double* xx, double* qq,
           double* cc, double* result);
/* *result = the bicubic value inside the lattice; below the first x node and
 * above the last Q^2 node the continuation from the two edge nodes (linear in
 * the logarithm of the value where both are positive, linear otherwise); 0
 * below the first Q^2 node and above the last x node. */
void bcub2(int32_t* m, double* x, double* q, int32_t* nx, int32_t* nq, double* xx, double* qq,
           double* cc, double* result);

/* ---- MRST2006: 31 members on 64 x 48 nodes in log10 x, log10 Q^2 ------- */

void mrst2006read(int32_t* nset);
/* Passes its arguments to alphamrs. */
void mrst2006alfa(int32_t* nflav, double* alfas, double* Q);
void mrst2006init(double* Eorder, double* Q2fit);
void mrst2006pdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12], current slot and member. */
void mrst2006evolve(double* x, double* Q, double* f);

/* The coefficient table cc of these holds members 0..*np:
 *   cc[m + M(i-1) + M nx (j-1) + M nx nq (k-1) + 4 M nx nq (l-1)], M = *np + 1;
 * the value table f of initialkelvor has a column length of *nx. *nqc0 and
 * *nqb0 are the last Q^2 nodes (from 1) below the charm and bottom
 * thresholds: no derivative spans them. */
void initialkelvor(int32_t* m, int32_t* np, int32_t* nx, int32_t* nq, int32_t* nqc0,
                   int32_t* nqb0, double* xxl, double* qql, double* f, double* cc);
/* The bicubic value inside the lattice. */
double interpkelvor(int32_t* m, int32_t* np, double* x, double* q, int32_t* nx, int32_t* nq,
                    double* xxl, double* qql, double* cc);
/* Below the first x node and above the last Q^2 node the continuation from
 * the two edge nodes; a point that locates inside the lattice is
 * interpolated; any other point stops with "Error in ExtrapKELVOR". */
double extrapkelvor(int32_t* m, int32_t* np, double* x, double* q, int32_t* nx, int32_t* nq,
                    double* xxl, double* qql, double* cc);

/* ---- MRST: up to 31 members per slot on 49 x 37 nodes in ln x, ln Q^2 --- */

void mrstread(int32_t* nset);
void mrstalfa(int32_t* nflav, double* alfas, double* Q);
void mrstinit(double* Eorder, double* Q2fit);
void mrstpdf(int32_t* mem);
void mrstevolve(double* x, double* Q, double* f);

/* ---- MRST QED: the MRST lattice with a photon --------------------------- */

void mrstqedread(int32_t* nset);
void mrstqedalfa(int32_t* nflav, double* alfas, double* Q);
void mrstqedinit(double* Eorder, double* Q2fit);
void mrstqedpdf(int32_t* mem);
/* x*f into f[0..12] and x*photon into *photon. */
void mrstqedevolve(double* x, double* Q, double* f, double* photon);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_MRST_H */
