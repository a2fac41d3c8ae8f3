// Definitions of the storage blocks the CTEQ and NNPDF backends share with the
// core's alpha_s services. Zero-initialised, alive for the whole process.
#include "kelvor/kelvor.h"

#include <cstddef>

extern "C" {
struct kelvor_masstbl_block masstbl;
struct kelvor_qcdtable_block qcdtable;
struct kelvor_nnpdf10evflags_block nnpdf10evflags;
struct kelvor_nnpdf10evscale_block nnpdf10evscale;
struct kelvor_nnpdf10vfns_block nnpdf10vfns;
}

// A Fortran COMMON has no padding: the fields must lie back to back.
static_assert(sizeof(kelvor_masstbl_block) == 18 * sizeof(double));
static_assert(offsetof(kelvor_qcdtable_block, qcdnfl) == 3 * sizeof(double));
static_assert(offsetof(kelvor_qcdtable_block, qcdorder) == 3 * sizeof(double) + 3 * 4);
static_assert(sizeof(kelvor_qcdtable_block) == 3 * sizeof(double) + 6 * 4);
static_assert(sizeof(kelvor_nnpdf10evflags_block) == 4 * 4);
static_assert(sizeof(kelvor_nnpdf10evscale_block) == 2 * sizeof(double));
static_assert(sizeof(kelvor_nnpdf10vfns_block) == 5 * sizeof(double));
