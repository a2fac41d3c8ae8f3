// The steps of the slot interface, each under the name of the call the caller
// made (for its messages), shared by the C interface (core/public.cpp) and
// the C++ one (core/object.cpp).
#pragma once

#include "core/slots.hpp"

namespace kelvor::core {

// Slot nset, holding a set, made current (with its member in NAME for the
// backends that take it from there); otherwise a fatal stop naming caller.
Slot& loaded_slot(int nset, const char* caller);
// The thirteen densities into f[0..12] and the photon into *photon (0 for the
// families without one) of slot nset's member at (x, Q).
void evolve(int nset, double x, double Q, double* f, double* photon, const char* caller);
double alphas(int nset, double Q, const char* caller);
// The highest member number of slot nset's set.
int member_count(int nset, const char* caller);

}  // namespace kelvor::core
