/* The HERA grid backend: eight densities per member on 161 x nodes by 161
 * Q^2 nodes, interpolated by degree-four polynomials (Neville) on the 5 x 5
 * nodes around the point, first along Q^2, then along x, in x and Q^2
 * themselves. alpha_s from the member's alpha_s at the Z mass through the
 * core's a0toa1. */
#ifndef KELVOR_HERAGRID_H
#define KELVOR_HERAGRID_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The node table heragrid takes: 161 x nodes, then 161 Q^2 nodes (GeV^2). */
#define KELVOR_HERAGRID_NODES 161

/* 69 doubles shared with the core. The backend's init writes values[4..6]
 * (0.005, 0.01 and 0.3, each in single precision, widened) and values[7..9]
 * (the charm, bottom and top masses of the slot initialised, GeV). */
struct kelvor_qccons_block {
    double values[69];
};
extern struct kelvor_qccons_block qccons;

void heragridread(int32_t* nset);
void heragridalfa(double* alfas, double* Q);
void heragridinit(double* Eorder, double* Q2fit);
void heragridpdf(int32_t* mem);
void heragridevolve(double* x, double* Q, double* f);

/* The density of flavour 0..7 (g, u, d, ubar, dbar, s, c, b; u and d are
 * valence densities in "HERAGRID10" sets) of the current slot and member at
 * (x, q2), on the nodes of grid. A flavour outside 0..7 gives NaN. */
double heragrid(double* x, double* q2, double* grid, int32_t* flavour);

/* Neville's interpolation through (xa[i], ya[i]), i < n, at x: *y the value,
 * *dy the last correction (left as it was if none was made). n is 1..10;
 * another n gives NaN in both. */
void herapolint(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_HERAGRID_H */
