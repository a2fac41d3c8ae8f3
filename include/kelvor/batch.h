/* Batch evaluation: many points of one slot in one call.
 *
 * Point i gives exactly what evolvepdfm (or evolvepdfphotonm) gives for
 * (x[i], Q[i]), bit for bit, written into f[13*i .. 13*i+12] (flavours -6..6)
 * and photon[i]. The slot is checked and its backend found once per batch;
 * a point at which the single call stops stops the batch with the same
 * message, the points before it written. Entries a backend does not write
 * keep what the caller's array held, as with the single call. n = 0 checks the
 * slot and touches nothing else; the arrays may then be null.
 */
#ifndef KELVOR_BATCH_H
#define KELVOR_BATCH_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void kelvor_evolve_points(int32_t* nset, size_t n, const double* x, const double* Q, double* f);
/* The same, and photon[i]: the photon density of the families that have one,
 * 0 for the others. */
void kelvor_evolve_points_photon(int32_t* nset, size_t n, const double* x, const double* Q,
                                 double* f, double* photon);

#ifdef __cplusplus
}

/* The C++ form takes spans: C++20 with a standard library that has them.
 * In other modes the two C functions above are the pointer-and-size forms. */
#if __cplusplus >= 202002L && defined(__has_include)
#if __has_include(<span>)
#include <span>
#endif
#endif

#ifdef __cpp_lib_span
namespace KELVOR {

// x*f at the points (x[i], Q[i]) of slot nset into f[13*i + 6 + flavour], and
// the photon density into photon[i] when photon is not empty. x and Q must be
// of one size n, f of 13*n and photon (if given) of n. A wrong size, or a
// point at which the single call stops, throws KELVOR::Error (the points
// before it written).
void xfx(int nset, std::span<const double> x, std::span<const double> Q, std::span<double> f,
         std::span<double> photon = {});

}  // namespace KELVOR
#endif /* __cpp_lib_span */
#endif /* __cplusplus */

KELVOR_EXPORT_END

#endif /* KELVOR_BATCH_H */
