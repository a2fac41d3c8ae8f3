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
std::shared_ptr<void> set_aside(std::int32_t nset) {
    return kelvor::mstw::slot_stores.set_aside(nset);
}
void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    kelvor::mstw::slot_stores.put_back(nset, std::move(kept));
}
}  // namespace

extern const Backend mstw_backend{.key = "mstw",
                                  .read = mstwread,
                                  .init = init,
                                  .pdf = mstwpdf,
                                  .evolve = mstwevolve,
                                  .alfa = alfa,
                                  .has_photon = true,
                                  .set_aside = set_aside,
                                  .put_back = put_back};

}  // namespace kelvor::core
