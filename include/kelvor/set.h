/* Sets as objects: any number of sets open at once, each read once and then
 * immutable, evaluated through a handle with the member passed explicitly.
 * C99 and C++11 clean; included by kelvor.h.
 *
 * A handle is independent of the slots: a set opened here and the same file
 * loaded into a slot are two sets. Evaluation calls give bit for bit what the
 * slot interface gives for the same file and member (entries a family does
 * not write are 0). Each returns 0 on success; where the slot interface would
 * stop, it returns non-zero and kelvor_error() tells why: nothing is printed
 * for it, the process goes on and the set stays usable. What a failed call
 * leaves in its outputs is unspecified (a failed many-point call has written
 * the points, or members, before the one that failed). Warnings are printed
 * as the slot interface prints them.
 *
 * Threads: any number of threads may evaluate at once, on one set or on
 * many, and kelvor_open may run while others evaluate. Closing a handle
 * while another thread still evaluates through it is the caller's fault.
 */
#ifndef KELVOR_SET_H
#define KELVOR_SET_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kelvor_set kelvor_set;

/* A path (a name with '/'), or a name in the set directories. NULL on
 * failure, the reason in kelvor_error(). */
kelvor_set *kelvor_open(const char *name);
/* Lets go of the handle; the set's memory is returned with the last handle
 * that holds it. NULL is allowed. */
void kelvor_close(kelvor_set *set);

int32_t kelvor_members(const kelvor_set *set);       /* nmem + 1 */
const char *kelvor_family(const kelvor_set *set);    /* the header's backend key */
const char *kelvor_name(const kelvor_set *set);      /* the header's name */
const char *kelvor_path(const kelvor_set *set);      /* the file it was read from */

/* The header's numbers, by their key in the set file: "order-pdf",
 * "order-alphas", "q2fit", "lambda4", "lambda5", "alphas-ref" (index 0:
 * alpha_s, 1: its scale Q), "masses" (0..2: charm, bottom, top), "x-range" and
 * "q2-range" (0: lower, 1: upper bound), "errors" (its confidence level in per
 * cent). Defaults where the file does not give the key. 0 on success. */
int kelvor_header_number(const kelvor_set *set, const char *key, int32_t index, double *value);
/* The header's texts: "name", "backend", "errors" (the kind: hessian,
 * symmhessian, replicas, none), "description" (line index, from 0). NULL
 * for an unknown key or a line past the last. */
const char *kelvor_header_text(const kelvor_set *set, const char *key, int32_t index);
/* The values of the member's "parameters" line: up to capacity of them into
 * values; returns how many the line holds (0: the member has none). */
int32_t kelvor_parameters(const kelvor_set *set, int32_t member, double *values,
                          int32_t capacity);
/* 1 if the family has a photon density, else 0. */
int kelvor_has_photon(const kelvor_set *set);
/* The charm, bottom and top masses (GeV) the member uses. 0 on success. */
int kelvor_masses(const kelvor_set *set, int32_t member, double masses[3]);

/* x*f(x, Q) of the member for flavours -6..6 into f[0..12]. */
int kelvor_xfx(const kelvor_set *set, int32_t member, double x, double Q, double f[13]);
/* The same and the photon density (0 for families without one). */
int kelvor_xfx_photon(const kelvor_set *set, int32_t member, double x, double Q, double f[13],
                      double *photon);
int kelvor_alphas(const kelvor_set *set, int32_t member, double Q, double *alphas);
/* Every member at one point: f[13*m + 6 + flavour] for m = 0..members-1. */
int kelvor_xfx_members(const kelvor_set *set, double x, double Q, double *f);
/* The same and every member's photon density into photon[member] (0 for
 * families without one). */
int kelvor_xfx_photon_members(const kelvor_set *set, double x, double Q, double *f,
                              double *photon);
/* n points of one member: f[13*i + 6 + flavour] at (x[i], Q[i]). */
int kelvor_xfx_points(const kelvor_set *set, int32_t member, size_t n, const double *x,
                      const double *Q, double *f);

/* The message of this thread's last failed call ("" if none failed). */
const char *kelvor_error(void);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_SET_H */
