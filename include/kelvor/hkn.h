/* The HKN nuclear backend: seven densities per member on 117 x nodes by 33
 * Q^2 nodes, a cubic spline along x for every density, Q^2 node and member,
 * linear in ln Q^2 between nodes; x and Q^2 outside the lattice stop the
 * process. alpha_s from the backend's own one- and two-loop formulas. */
#ifndef KELVOR_HKN_H
#define KELVOR_HKN_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The dimensions of the tables lspline works on: value, b, c and d tables of
 * KELVOR_HKN_X_NODES x KELVOR_HKN_Q2_NODES x KELVOR_HKN_DENSITIES x
 * KELVOR_HKN_MEMBERS doubles, x node fastest, then Q^2 node, density, member. */
#define KELVOR_HKN_X_NODES 117
#define KELVOR_HKN_Q2_NODES 33
#define KELVOR_HKN_DENSITIES 7
#define KELVOR_HKN_MEMBERS 20

void hknread(int32_t* nset);
void hknalfa(double* alfas, double* Q);
void hkninit(int32_t* nset, double* Eorder, double* Q2fit);
void hknpdf(int32_t* mem);
void hknevolve(double* x, double* Q, double* f);

/* The cell of value among the n increasing nodes, counted from 1: the last
 * node not above it, 1 below the first node. */
int32_t iserch(int32_t* n, double* nodes, double* value);

/* Spline coefficients along x through the first n nodes of the slice
 * (density 1..7, Q^2 node 1..33, member 0..19) of the tables: for x between
 * node k and k + 1, y(k) + b(k) dx + c(k) dx^2 + d(k) dx^3, dx = x - x(k).
 * nset is not used. Indices outside the tables, or n above 117, leave the
 * tables untouched. */
void lspline(int32_t* n, double* x, double* y, double* b, double* c, double* d, int32_t* nset,
             int32_t* density, int32_t* q2node, int32_t* member);

/* alpha_s at Q (GeV) for the current slot: two loops if the slot's alpha_s
 * order is 1, one loop otherwise. */
void alphahkn(double* Q, double* alfas);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_HKN_H */
