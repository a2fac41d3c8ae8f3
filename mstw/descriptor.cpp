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
namespace {

// A slot's member may have been set without a selection (initevolvepdf):
// one outside the set stops as the slot's own routine stops.
const MstwSet& checked(const core::SetData& data, std::int32_t member, const char* routine) {
    const auto& set = static_cast<const MstwSet&>(data);
    if (member < 0 || member > set.nmem) {
        frame::message().text(std::string("Error in ") + routine + ": member out of range =").integer(member).emit();
        frame::stop();
    }
    return set;
}

void xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double* photon) {
    double unused_photon = 0.0;
    evolve(checked(set, member, "MSTWevolve"), member, x, Q, f, photon ? photon : &unused_photon);
}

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
                                  .xfx = mstw::xfx,
                                  .alphas = mstw::alphas};

}  // namespace kelvor::core
