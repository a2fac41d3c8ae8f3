/* The MSTW backend: grid sets with heavy-quark threshold nodes, bicubic
 * interpolation and extrapolation, and its own alpha_s evolution.
 *
 * Every argument is passed by pointer; integers are int32_t, reals double.
 * Slots are 1..3, members 0..nmem of the set in the slot.
 */
#ifndef KELVOR_MSTW_H
#define KELVOR_MSTW_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Operations -------------------------------------------------------- */

/* Reads the set's section from the open set file into slot *nset. */
void mstwread(int32_t* nset);
/* Does nothing. */
void mstwinit(int32_t* nset, double* Eorder, double* Q2fit);
/* Selects member *mem of the current slot, publishes its masses in masses_ZEP
 * and prepares the slot's alpha_s. */
void mstwpdf(int32_t* mem);
/* x*f for flavours -6..6 into f[0..12] and x*photon, for the current slot and
 * member. */
void mstwevolve(double* x, double* Q, double* f, double* photon);
/* alpha_s at Q for the current slot's selected member. */
void mstwalfa(double* alfas, double* Q);

/* ---- Grid routines ----------------------------------------------------- */

/* The cell of *value in the increasing table[0..*n-1], counted from 1: 1 on the
 * first node, n-1 on the last, 0 below (and for NaN), n above. */
int32_t mstwlocx(double* table, int32_t* n, double* value);
/* Derivative of the parabola through (x1,y1), (x2,y2), (x3,y3) at x1, x2, x3. */
double polderiv1(double* x1, double* x2, double* x3, double* y1, double* y2, double* y3);
double polderiv2(double* x1, double* x2, double* x3, double* y1, double* y2, double* y3);
double polderiv3(double* x1, double* x2, double* x3, double* y1, double* y2, double* y3);

/* The coefficient store of a slot, cc, is cell-major:
 *   cc[(((member * (nx-1) + n-1) * (nq-1) + m-1) * 16 + k) * np + ip-1]
 * holds coefficient k = 4(i-1) + (j-1) of t^(i-1) u^(j-1) for combination ip in
 * x cell n, Q^2 cell m. The grid values ff are ff[((m-1) * nx + n-1) * np + ip-1].
 * This backend's store has np = 12, nx = 64, nq = 48; the routines below take
 * those sizes. xxl and qql are the log10 x and the member's log10 Q^2 nodes. */
/* interpolatemstwpdf and extrapolatemstwpdf evaluate alike: the bicubic value
 * where the point locates inside the lattice, the continuation from the edge
 * nodes below the first x node and above the last Q^2 node; any other point
 * stops with "Error in ExtrapolateMSTWPDF". */
void initialisemstwpdf(int32_t* ip, int32_t* np, int32_t* member, int32_t* nmem,
                       int32_t* nx, int32_t* nq, int32_t* nqc0, int32_t* nqb0,
                       double* xxl, double* qql, double* ff, double* cc);
double interpolatemstwpdf(int32_t* ip, int32_t* np, int32_t* member, int32_t* nmem,
                          double* lx, double* lq, int32_t* nx, int32_t* nq,
                          double* xxl, double* qql, double* cc);
double extrapolatemstwpdf(int32_t* ip, int32_t* np, int32_t* member, int32_t* nmem,
                          double* lx, double* lq, int32_t* nx, int32_t* nq,
                          double* xxl, double* qql, double* cc);

/* ---- alpha_s evolution ------------------------------------------------- */

/* Prepares the evolution from alpha_s *asmur at scale *mur (GeV), with
 * *fr2 = (mu_r / mu_f)^2 and the quark masses *mc, *mb, *mt (GeV). */
void mstwinitalphas(int32_t* order, double* fr2, double* mur, double* asmur,
                    double* mc, double* mb, double* mt);
/* The same from an input given at scale *r0. */
void mstwinitalphasr0(int32_t* order, double* fr2, double* r0, double* asr0,
                      double* mc, double* mb, double* mt);
/* alpha_s at scale *mur (GeV) from the prepared state. */
double mstwalphas(double* mur);
/* a_s = alpha_s / (4 pi) just above the three thresholds (squared masses). */
void evnfthr(double* mc2, double* mb2, double* mt2);
/* a_s at r2 from a_s *as0 at r20 (GeV^2) with *nf flavours. */
double as(double* r2, double* r20, double* as0, int32_t* nf);
/* a_s with *nf + 1 flavours from a_s with *nf, *logratio = log(mu_f^2/mu_r^2). */
double asnf1(double* as0, double* logratio, int32_t* nf);
/* Fills betacom. */
void betafct(void);
/* alpha_s at the stored scale from alpha_s *asr0 at the stored R0, minus the
 * requested value (the function of the root search). */
double findalphasr0(double* asr0);
/* The zero of *f in [*a, *b] (Bus and Dekker, algorithm M for *mode 1, R for
 * *mode 2) to within *eps * (|b| + 1), with at most *maxf calls; 0 with a message
 * for a bracket without a sign change, too many calls or an illegal mode. */
double mstwdzerox(double* a, double* b, double* eps, int32_t* maxf,
                  double (*f)(double*), int32_t* mode);

/* ---- alpha_s state: the state of the last preparation ------------------ */

struct mstw_colour_block { double cf, ca, tr; };
struct mstw_rzeta_block { double euler_gamma, zeta2, zeta3, zeta4, zeta5, zeta6; };
/* index nf - 3 for nf = 3..6 */
struct mstw_betacom_block { double beta0[4], beta1[4], beta2[4], beta3[4]; };
struct mstw_aspar_block { int32_t order, steps; };
struct mstw_frrat_block { double log_fr2; };
struct mstw_asinp_block { double as0, m20; };
struct mstw_asfthr_block { double asc, m2c, asb, m2b, ast, m2t; };
struct mstw_varflv_block { int32_t variable; };
struct mstw_nffix_block { int32_t nf; };
struct mstw_dzerox_block {
    double fr2, mur, asmur, mc, mb, mt, r0;
    int32_t order;
};

extern struct mstw_colour_block colour;
extern struct mstw_rzeta_block rzeta;
extern struct mstw_betacom_block betacom;
extern struct mstw_aspar_block aspar;
extern struct mstw_frrat_block frrat;
extern struct mstw_asinp_block asinp;
extern struct mstw_asfthr_block asfthr;
extern struct mstw_varflv_block varflv;
extern struct mstw_nffix_block nffix;
extern struct mstw_dzerox_block mstwdzeroxcommon;

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_MSTW_H */
