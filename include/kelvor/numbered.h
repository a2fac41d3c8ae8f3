/* libkelvor: the numbered-set interface. A set is chosen by its number, which
 * the set index (pdfsetsIndexPath(), lines "FIRST[-LAST] FILE") maps to a
 * member of a set file: numbers FIRST..LAST select members 0..LAST-FIRST.
 * pdfset loads the file into a slot unless a slot already holds it (then that
 * slot is reused without reloading); a new file goes into the next slot in
 * turn, 1, 2, 3, 1, ..., so the places 1..3 of getdescm, getlam4m and
 * getlam5m are the slots of the sets selected first, second and third.
 *
 * The densities come back as momentum densities x*f; the valence densities
 * are q - qbar, the sea entries qbar, strange, charm, bottom and top the
 * quark's (s, c, b, t). Arguments by pointer; a text list is a pointer to its
 * texts one after another plus the length of one text (Fortran CHARACTER*20
 * PARM(20) passes 20). */
#ifndef KELVOR_NUMBERED_H
#define KELVOR_NUMBERED_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The range of the set last selected by pdfset: the lower and upper x limit
 * and the lower and upper Q^2 limit (GeV^2). */
struct kelvor_w50513_block {
    double xmin;
    double xmax;
    double q2min;
    double q2max;
};
extern struct kelvor_w50513_block W50513;

/* parm: 20 texts of parm_len characters, value: 20 doubles. Entry 1 =
 * "DEFAULT" with value entry 1 = a set number selects that numbered set; the
 * other entries are not read. */
void pdfset(const char* parm, double* value, size_t parm_len);

/* The densities of the selected set at x and the scale Q (GeV). */
void structm(double* x, double* scale, double* upv, double* dnv, double* usea, double* dsea,
             double* str, double* chm, double* bot, double* top, double* glu);
/* The same for a photon target; p2 (the photon's virtuality) and ip2 (its
 * treatment) change nothing for the sets this library serves, none of which
 * describes a photon target. */
void structp(double* x, double* scale, double* p2, int32_t* ip2, double* upv, double* dnv,
             double* usea, double* dsea, double* str, double* chm, double* bot, double* top,
             double* glu);
/* The thirteen densities f[0..12] = x*f for flavours -6..6 of the selected set. */
void pftopdg(double* x, double* scale, double* f);

/* Print the description of the selected set, or of the set in place nset. */
void getdesc(void);
void getdescm(int32_t* nset);

/* Print the statistics of the numbered-set evaluations (kept in zepglsta:
 * evaluations, x and Q^2 outside the selected set's range, the extremes of x
 * and Q^2 asked, sets selected). */
void pdfsta(void);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_NUMBERED_H */
