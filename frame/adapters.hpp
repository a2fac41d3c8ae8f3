// The descriptor's uniform operations made from a family's own entry
// operations, for the families whose entries differ from them only in the
// way the arguments are passed:
//   .init = frame::init_of<xinit>, .evolve = frame::evolve_of<xevolve>,
//   .alfa = frame::alfa_of<xalfa>
#pragma once

#include <cstdint>
#include <type_traits>

namespace kelvor::frame {

// init(nset) from an init taking nothing, (eorder, q2fit) or
// (nset, eorder, q2fit); the order and fit scale it returns are dropped.
template <auto entry>
void init_of(std::int32_t* nset) {
    using Entry = decltype(entry);
    if constexpr (std::is_invocable_v<Entry>) {
        (void)nset;
        entry();
    } else {
        double eorder = 0.0, q2fit = 0.0;
        if constexpr (std::is_invocable_v<Entry, std::int32_t*, double*, double*>)
            entry(nset, &eorder, &q2fit);
        else
            entry(&eorder, &q2fit);
    }
}

// evolve(x, Q, f, photon) from an evolve(x, Q, f) of a family without a
// photon; photon is left untouched.
template <auto entry>
void evolve_of(double* x, double* Q, double* f, double*) {
    entry(x, Q, f);
}

// alfa(Q) from an alfa(alfas, Q) that writes its result.
template <auto entry>
double alfa_of(double* Q) {
    double alfas = 0.0;
    entry(&alfas, Q);
    return alfas;
}

}  // namespace kelvor::frame
