// The MSTW backend as the core sees it.
#include "core/backend.hpp"
#include <string>

#include "frame/adapters.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/mstw.h"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

void member_out_of_range(std::int32_t member, const char* routine) {
    frame::message().text(std::string("Error in ") + routine + ": member out of range =").integer(member).emit();
    frame::stop();
}

namespace {

double alphas(const core::SetData& set, std::int32_t member, double Q) {
    return member_alphas_at(checked(set, member, "MSTWalfa"), member, Q);
}

}  // namespace
}  // namespace kelvor::mstw

namespace kelvor::core {

extern const Backend mstw_backend{.key = "mstw",
                                  .read = mstwread,
                                  .init = frame::init_of<mstwinit>,
                                  .pdf = mstwpdf,
                                  .evolve = mstwevolve,
                                  .alfa = frame::alfa_of<mstwalfa>,
                                  .has_photon = true,
                                  .set_aside = frame::set_aside_of<mstw::slot_stores>,
                                  .put_back = frame::put_back_of<mstw::slot_stores>,
                                  .open = mstw::open_set,
                                  .attach = mstw::attach_set,
                                  .xfx = mstw::set_xfx,
                                  .alphas = mstw::alphas,
                                  .xfx_points = mstw::set_xfx_points};

}  // namespace kelvor::core
