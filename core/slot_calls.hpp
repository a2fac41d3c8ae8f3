// The steps of the slot interface, each under the name of the call the caller
// made (for its messages), shared by the C interface (core/public.cpp) and
// the C++ one (core/object.cpp).
#pragma once

#include "core/slots.hpp"

namespace kelvor::core {

[[noreturn, gnu::cold]] void fail_slot_empty(int nset, const char* caller);

// Slot nset, holding a set, made current (with its member in NAME for the
// backends that take it from there); otherwise a fatal stop naming caller.
// Inline, with the messages out of line: every evaluation on a slot passes
// here.
inline Slot& loaded_slot(int nset, const char* caller) {
    Slot& s = slot(nset, caller);
    if (!s.loaded) [[unlikely]]
        fail_slot_empty(nset, caller);
    set_current_slot(nset);
    if (s.backend->member_from_name_block) publish_member(s.member);
    return s;
}

// The thirteen densities into f[0..12] and the photon into *photon (0 for the
// families without one) of slot nset's member at (x, Q): the family's set
// form with the slot's set and member where it has one, else its evolve.
inline void evolve(int nset, double x, double Q, double* f, double* photon, const char* caller) {
    Slot& s = loaded_slot(nset, caller);
    *photon = 0.0;
    if (s.data) {
        check_slot_member(s, nset, caller);
        s.backend->xfx(*s.data, s.member, x, Q, f, photon);
    } else
        s.backend->evolve(&x, &Q, f, photon);
}
double alphas(int nset, double Q, const char* caller);
// The highest member number of slot nset's set.
int member_count(int nset, const char* caller);

}  // namespace kelvor::core
