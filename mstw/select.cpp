// mstwinit and mstwpdf: selecting a member computes its coefficients and
// prepares its alpha_s (each once per member of the set, on its first use),
// and publishes its masses.
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mstw.h"
#include "mstw/alphas.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

namespace {

// Masses of order 1e10 GeV keep the heavier flavours out of the evolution.
constexpr double inactive_charm = 8e9, inactive_bottom = 9e9, inactive_top = 1e10;

// The masses handed to the alpha_s evolution for a member's maximum flavour
// number (3, 4 or 5: read refuses the others).
AlphasMasses alphas_masses(const MemberParameters& p) {
    return {p.max_flavours >= 4 ? p.mCharm : inactive_charm,
            p.max_flavours >= 5 ? p.mBottom : inactive_bottom, inactive_top};
}

}  // namespace

const MemberAlphas& member_alphas(const MstwSet& set, int member) {
    return set.alphas.get(static_cast<std::size_t>(member), [&] {
        const MemberParameters& p = set.members[static_cast<std::size_t>(member)];
        MemberAlphas prepared{alphas_masses(p), AlphasState{}};
        prepare_alphas(p, prepared.masses, prepared.state);
        return prepared;
    });
}

bool MstwSet::masses(std::int32_t member, double (&charm_bottom_top)[3]) const {
    const MemberParameters& p = members[static_cast<std::size_t>(member)];
    charm_bottom_top[0] = p.mCharm;
    charm_bottom_top[1] = p.mBottom;
    charm_bottom_top[2] = alphas_masses(p).top;
    return true;
}

}  // namespace kelvor::mstw

extern "C" void mstwinit(int32_t*, double*, double*) {}

extern "C" void mstwpdf(int32_t* mem) {
    using namespace kelvor::mstw;
    std::int32_t iset = 0;
    getnset(&iset);
    const MstwSet* set = slot_stores.get(iset);
    if (set == nullptr || *mem < 0 || *mem > set->nmem) {
        kelvor::frame::message().text("Error in MSTWpdf: no member").integer(*mem).text(" in slot").integer(iset).emit();
        kelvor::frame::stop();
    }
    // The member's cells and alpha_s preparation, made on its first use; a
    // preparation may stop, and the member is the slot's only once both are
    // done. The state blocks then hold the member's preparation.
    set->member_cells(*mem);
    const MemberAlphas& prepared = member_alphas(*set, *mem);
    restore_alphas_state(prepared.state);
    const MemberParameters& p = set->members[static_cast<std::size_t>(*mem)];
    setnmem(&iset, mem);
    masses_ZEP.charm[iset - 1] = p.mCharm;
    masses_ZEP.bottom[iset - 1] = p.mBottom;
    masses_ZEP.top[iset - 1] = prepared.masses.top;
}
