// The MSTW backend as the core sees it.
#include "core/backend.hpp"
#include "kelvor/mstw.h"
#include "mstw/storage.hpp"

namespace kelvor::core {

namespace {
void init(std::int32_t* nset) {
    double eorder = 0, q2fit = 0;
    mstwinit(nset, &eorder, &q2fit);
}
double alfa(double* Q) {
    double alfas = 0;
    mstwalfa(&alfas, Q);
    return alfas;
}
void release(std::int32_t* nset) { kelvor::mstw::set_slot_store(*nset, nullptr); }
}  // namespace

extern const Backend mstw_backend{"mstw", mstwread, init, mstwpdf, mstwevolve, alfa,
                                  /*has_photon=*/true, /*member_from_name_block=*/false,
                                  release};

}  // namespace kelvor::core
