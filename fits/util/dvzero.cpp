// Clears a vector of doubles.
#include <cstdint>

#include "kelvor/util.h"

extern "C" void dvzero(double* a, int32_t* n) {
    for (int32_t i = 0; i < *n; ++i) a[i] = 0.0;
}
