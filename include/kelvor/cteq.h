/* The CTEQ table backends (CTEQ6; CTEQ6.5 and CTEQ6.6) and the GJR08 backend.
 *
 * CTEQ sets are tables of the densities f (not x*f) on x nodes and nodes of
 * t = ln ln(Q/Lambda), evaluated by four-point interpolation in s = x^0.3 and
 * in t; GJR08 sets are tables of x*f and alpha_s on a fixed 118 x 99 lattice
 * in (x, Q^2), evaluated bilinearly.
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 * Slots are 1..3; arrays over slots in the blocks are indexed by slot - 1.
 * Parton codes (Iparton) of the CTEQ routines: 0 g, 1 u, 2 d, 3 s, 4 c, 5 b,
 * negative for the antiquarks (note 1 = u, 2 = d, unlike the density array).
 */
#ifndef KELVOR_CTEQ_H
#define KELVOR_CTEQ_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Blocks shared by the two CTEQ backends ---------------------------- */

/* Grid dimensions of each slot's table: highest x-node index, highest
 * t-node index, number of quark flavours in the table. */
struct kelvor_ctqpar2_block {
    int32_t nxtop[3];
    int32_t nttop[3];
    int32_t nflmax[3];
};
extern struct kelvor_ctqpar2_block ctqpar2;

/* Q range (GeV) and lowest x of each slot's table; used for the range
 * warnings only. */
struct kelvor_xqrange_block {
    double qlow[3];
    double qhigh[3];
    double xlow[3];
};
extern struct kelvor_xqrange_block xqrange;

/* The x and Q of the evaluation windows a backend keeps, and the x-node count
 * of the table they belong to; -2, -2, -1000 after a reset. The windows are
 * reused only for the slot they were computed for. */
struct kelvor_ctqco_block {
    double xprev;
    double qprev;
    int32_t nxprev;
};
extern struct kelvor_ctqco_block ctq6co;
extern struct kelvor_ctqco_block ctq65co;

/* ---- CTEQ6 ------------------------------------------------------------- */

/* Reads the set's section from the open set file into slot *nset. */
void cteq6read(int32_t* nset);
/* alpha_s at Q for the current slot: pi * ctqxalpi(Q). */
void cteq6alfa(double* alfas, double* Q);
/* Does nothing. */
void cteq6init(double* Eorder, double* Q2fit);
/* Selects member *mem of the current slot. */
void cteq6pdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12]: s = sbar, c = cbar, b = bbar, t = tbar = 0. */
void cteq6evolve(double* x, double* Q, double* f);
/* Resets the evaluation cache. */
void qxct6set(void);
/* The density f (not x*f) of parton *Iparton for the current slot and member,
 * never negative; the range checks first. *imem receives the member. */
double CtQxCtq6Pdf(int32_t* imem, int32_t* Iparton, double* x, double* Q);
/* The interpolated table value; *imem receives the current member. */
double CtQxPartonX6(int32_t* imem, int32_t* Iparton, double* x, double* Q);

/* ---- CTEQ6.5 / CTEQ6.6 ------------------------------------------------- */

/* The three read variants: quark columns up to 3 (s), 2 (d), 4 (c). */
void cteq65read(int32_t* nset);
void cteq66read(int32_t* nset);
void cteq65cread(int32_t* nset);
/* The three evolve variants: s = sbar, c = cbar; s and sbar apart, c and cbar
 * apart (needs a table read by cteq65cread); s and sbar apart (needs
 * cteq65read or cteq65cread). b = bbar always. */
void cteq65evolve(double* x, double* Q, double* f);
void cteq65cevolve(double* x, double* Q, double* f);
void cteq65sevolve(double* x, double* Q, double* f);
void cteq65alfa(double* alfas, double* Q);
void cteq65init(double* Eorder, double* Q2fit);
void cteq65pdf(int32_t* mem);
void qxct65set(void);
double CtQxCtq65Pdf(int32_t* imem, int32_t* Iparton, double* x, double* Q);
double CtQxPartonX65(int32_t* imem, int32_t* Iparton, double* x, double* Q);

/* ---- GJR08 ------------------------------------------------------------- */

void gjrread(int32_t* nset);
/* alpha_s at Q from the table's alpha_s column at the first x node. */
void gjralfa(double* alfas, double* Q);
void gjrinit(double* Eorder, double* Q2fit);
void gjrpdf(int32_t* mem);
void gjrevolve(double* x, double* Q, double* f);
/* Multilinear interpolation in a table on a rectangular lattice of *narg
 * (1..5) dimensions: arg[0..narg-1] the point, nent[d] the node count of
 * dimension d, ent the nodes of all dimensions one after another (each
 * increasing), table the values with the first dimension varying fastest.
 * Outside the lattice the edge interval is continued linearly. */
double zep_dfint(int32_t* narg, double* arg, int32_t* nent, double* ent, double* table);
/* Column *column (-5..3) of member *member of a table laid out as
 * fgrid[member][column + 5][Q^2 node][x node] over the lattice grid (ng[0] x
 * nodes, then ng[1] Q^2 nodes), at (x, q2). */
double zep_gjr08(double* x, double* q2, double* grid, double* fgrid, int32_t* ng,
                 int32_t* column, int32_t* member);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_CTEQ_H */
