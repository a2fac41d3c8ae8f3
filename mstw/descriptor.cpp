// The MSTW backend as the core sees it.
#include "core/backend.hpp"
#include "frame/adapters.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/mstw.h"
#include "mstw/storage.hpp"

namespace kelvor::core {

// Binds the core's generic calls to the mstw routines: read, pdf and evolve are entered directly,
// while init, alfa and the saving and restoring of slot_stores go through frame templates. Without
// extern, a namespace-scope const would default to internal linkage.
extern const Backend mstw_backend{.key = "mstw",
                                  .read = mstwread,
                                  .init = frame::init_of<mstwinit>,
                                  .pdf = mstwpdf,
                                  .evolve = mstwevolve,
                                  .alfa = frame::alfa_of<mstwalfa>,
                                  .has_photon = true,
                                  .set_aside = frame::set_aside_of<mstw::slot_stores>,
                                  .put_back = frame::put_back_of<mstw::slot_stores>};

}  // namespace kelvor::core
