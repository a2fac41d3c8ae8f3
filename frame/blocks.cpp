// The storage blocks shared by name with the core and with C and Fortran
// callers. Static storage: zero before first use.
#include <cstddef>

#include "kelvor/kelvor.h"

extern "C" {
struct kelvor_name_block NAME;
struct kelvor_masses_block masses_ZEP;
struct kelvor_zepcontrol_block zepcontrol;
struct kelvor_kelvor_block kelvor_block;  // linker name KELVOR
struct kelvor_zepsets_block zepsets;
struct kelvor_kelvorc_block KELVORC;
struct kelvor_zepglsta_block zepglsta;
}

// The fields lie contiguously, so a COMMON block of the same fields sees the
// same bytes: no padding anywhere.
static_assert(offsetof(kelvor_name_block, nmem) == 48 && offsetof(kelvor_name_block, mem) == 72 &&
              sizeof(kelvor_name_block) == 76);
static_assert(sizeof(kelvor_masses_block) == 72);
static_assert(offsetof(kelvor_zepcontrol_block, values) == 400 &&
              offsetof(kelvor_zepcontrol_block, marker) == 560 &&
              sizeof(kelvor_zepcontrol_block) == 580 + 4 /* tail padding to 8 */);
static_assert(offsetof(kelvor_kelvor_block, values) == 272 && sizeof(kelvor_kelvor_block) == 280);
static_assert(offsetof(kelvor_zepsets_block, first) == 816 &&
              offsetof(kelvor_zepsets_block, last) == 840 && sizeof(kelvor_zepsets_block) == 844);
static_assert(sizeof(kelvor_kelvorc_block) == 232);
static_assert(sizeof(kelvor_zepglsta_block) == 80);
