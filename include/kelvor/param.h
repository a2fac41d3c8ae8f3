/* The parametrised backend (.QXpdf sets): per member, the coefficients of one
 * closed form of the thirteen x*f in x and the evolution variable
 * s = ln( ln(Q^2/Lambda^2) / ln(Q0^2/Lambda^2) ) (docs/param.md); alpha_s is
 * run from the set header's reference value. */
#ifndef KELVOR_PARAM_H
#define KELVOR_PARAM_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void paramread(int32_t* nset);
void paramalfa(double* alfas, double* Q);
void paraminit(void);
void parampdf(int32_t* mem);
void paramevolve(double* x, double* Q, double* f);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_PARAM_H */
