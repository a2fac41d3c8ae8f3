/* libkelvor: parton densities x*f(x, Q) and alpha_s from published fit sets.
 *
 * The C interface. Every argument is passed by pointer; integers are int32_t,
 * reals double. A blank-padded text argument is a pointer plus its length,
 * passed after all other arguments (the Fortran hidden-length convention).
 * The density array f[0..12] holds x*f for flavours -6..6:
 * tbar bbar cbar sbar ubar dbar g d u s c b t.
 */
#ifndef KELVOR_KELVOR_H
#define KELVOR_KELVOR_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Shared storage blocks --------------------------------------------- */

/* Set names, member counts and the member last selected, per slot 1..3. */
struct kelvor_name_block {
    char name[3][16];
    int32_t nmem[3];
    int32_t ndef[3];
    int32_t mem;
};
extern struct kelvor_name_block NAME;

/* Charm, bottom and top mass (GeV) per slot. */
struct kelvor_masses_block {
    double charm[3];
    double bottom[3];
    double top[3];
};
extern struct kelvor_masses_block masses_ZEP;

/* The core's control words and values; word 19 (index 18) is the verbosity. */
struct kelvor_zepcontrol_block {
    char words[20][20];
    double values[20];
    char marker[20];
};
extern struct kelvor_zepcontrol_block zepcontrol;

struct kelvor_kelvor_block {
    char text[272];
    int32_t values[2];
};
#ifdef __cplusplus
/* The namespace KELVOR of the C++ interface takes the identifier there. */
extern struct kelvor_kelvor_block kelvor_block __asm__("KELVOR");
#else
extern struct kelvor_kelvor_block KELVOR;
#endif

struct kelvor_zepsets_block {
    char texts[3][272];
    int32_t first[3];
    int32_t second[3];
    int32_t last;
};
extern struct kelvor_zepsets_block zepsets;

/* The set-directory name, "pdfsets" by default. */
struct kelvor_kelvorc_block {
    char directory[232];
};
extern struct kelvor_kelvorc_block KELVORC;

struct kelvor_zepglsta_block {
    double values[10];
};
extern struct kelvor_zepglsta_block zepglsta;

/* Blocks the CTEQ and NNPDF backends fill for the core's alpha_s services.
 * Arrays over slots are indexed by slot - 1. */
/* Quark masses (GeV) per slot: qmass[slot-1][code-1], code 1..6 = u d s c b t. */
struct kelvor_masstbl_block {
    double qmass[3][6];
};
extern struct kelvor_masstbl_block masstbl;

/* Per slot: Lambda (GeV) for qcdnfl flavours, qcdnfl, and qcdorder, the
 * order of the coupling counted in loops (1 LO, 2 NLO, 3 NNLO). */
struct kelvor_qcdtable_block {
    double qcdlambda[3];
    int32_t qcdnfl[3];
    int32_t qcdorder[3];
};
extern struct kelvor_qcdtable_block qcdtable;

/* values[0]: perturbative order of the set last initialised (0 LO, 1 NLO,
 * 2 NNLO); values[1..3]: 0, 1, 1. */
struct kelvor_nnpdf10evflags_block {
    int32_t values[4];
};
extern struct kelvor_nnpdf10evflags_block nnpdf10evflags;

/* values[0]: the set's Q2fit (GeV^2); values[1]: Q^2 of the latest evaluation. */
struct kelvor_nnpdf10evscale_block {
    double values[2];
};
extern struct kelvor_nnpdf10evscale_block nnpdf10evscale;

/* values[0..2]: charm, bottom, top mass squared (GeV^2); values[3]: the
 * reference alpha_s; values[4]: the square of its scale (GeV^2). */
struct kelvor_nnpdf10vfns_block {
    double values[5];
};
extern struct kelvor_nnpdf10vfns_block nnpdf10vfns;

/* Gives the five control blocks their starting contents, once per process. */
void slot_init(void);

/* ---- Public slot interface --------------------------------------------- */

void initpdfsetbynamem(int32_t* nset, const char* name, size_t name_len);
void initpdfsetbyname(const char* name, size_t name_len);
void initpdfm(int32_t* nset, int32_t* mem);
void initpdf(int32_t* mem);
void numberpdfm(int32_t* nset, int32_t* n);
void numberpdf(int32_t* n);
void evolvepdfm(int32_t* nset, double* x, double* Q, double* f);
void evolvepdf(double* x, double* Q, double* f);
void evolvepdfphotonm(int32_t* nset, double* x, double* Q, double* f, double* photon);
void evolvepdfphoton(double* x, double* Q, double* f, double* photon);
double alphaspdfm(int32_t* nset, double* Q);
double alphaspdf(double* Q);
void getxmin(int32_t* mem, double* x);
void getxmax(int32_t* mem, double* x);
void getq2min(int32_t* mem, double* q2);
void getq2max(int32_t* mem, double* q2);
void getorderpdf(int32_t* order);
void getorderas(int32_t* order);
void getlam4m(int32_t* nset, int32_t* mem, double* lambda4);
void getlam5m(int32_t* nset, int32_t* mem, double* lambda5);
void setzepparm(const char* text, size_t text_len);

/* ---- Services the backends call ---------------------------------------- */

void getnset(int32_t* iset);
void getnmem(int32_t* iset, int32_t* mem);
void setnmem(int32_t* iset, int32_t* mem);
void getqmassm(int32_t* iset, int32_t* quark, double* mass);
void getorderasm(int32_t* iset, int32_t* order);
void getorderpdfm(int32_t* iset, int32_t* order);
void getq2fitm(int32_t* iset, double* q2fit);
void getxminm(int32_t* iset, int32_t* mem, double* x);
void getxmaxm(int32_t* iset, int32_t* mem, double* x);
void getq2minm(int32_t* iset, int32_t* mem, double* q2);
void getq2maxm(int32_t* iset, int32_t* mem, double* q2);
void getalfas(int32_t* iset, double* alfas, double* Q);
/* parameters[0] = alpha_s at the Z mass, then the member's further parameters
 * (at most KELVOR_MAX_PARAMETERS values are written). */
#define KELVOR_MAX_PARAMETERS 20
void listpdf(int32_t* iset, int32_t* mem, double* parameters);
void initevolvepdf(int32_t* iset, int32_t* mem);

/* alpha_s at q2 from the reference (q2ref, asref) with a fixed number nf of
 * flavours; order counts loops (1 LO, 2 NLO, 3 NNLO); *flag is 0 on success,
 * 1 if the coupling diverged, 2 for bad input (the result is then NaN). */
double a0toa1(double* q2, double* q2ref, double* asref, int32_t* order, int32_t* nf,
              int32_t* flag);
/* alpha_s at Q for the current slot, with at most *nflav active flavours. */
void alphamrs(int32_t* nflav, double* alfas, double* Q);
/* alpha_s at Q of the NNPDF set initialised last. */
double alphannpdf(double* Q);
/* alpha_s/pi at Q for the current slot. */
double ctqxalpi(double* Q);
void ctqxbldat1(void);
void ctqxbldat2(void);
/* The cubic through four points (xa, ya) at x; *dy an error estimate. */
void ctqxpolint4(double* xa, double* ya, int32_t* n, double* x, double* y, double* dy);

#ifdef __cplusplus
}
#endif

/* The backends' own operations and routines. */
#include "kelvor/a02m.h"
#include "kelvor/abkm09.h"
#include "kelvor/batch.h"
#include "kelvor/cteq.h"
#include "kelvor/h1.h"
#include "kelvor/heragrid.h"
#include "kelvor/hkn.h"
#include "kelvor/mrst.h"
#include "kelvor/mstw.h"
#include "kelvor/nnpdf.h"
#include "kelvor/numbered.h"
#include "kelvor/output.h"
#include "kelvor/param.h"
#include "kelvor/set.h"
#include "kelvor/stop.h"
#include "kelvor/util.h"

KELVOR_EXPORT_END

#endif /* KELVOR_KELVOR_H */
