// mstwinit and mstwpdf: selecting a member publishes its masses and prepares
// its alpha_s evolution, kept with the slot.
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "mstw/alphas.hpp"
#include "kelvor/mstw.h"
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

// Rebuilds the slot's alpha_s state from the member and the slot's masses.
void prepare_alphas(const MemberParameters& p, AlphasMasses masses, SlotStore& s) {
    std::int32_t order = p.alphas_order;
    double fr2 = 1.0, mur = 1.0, as_q0 = p.alphas_q0;
    AlphasMasses m = masses;
    mstwinitalphas(&order, &fr2, &mur, &as_q0, &m.charm, &m.bottom, &m.top);
    s.alphas = save_alphas_state();
    s.mcharmsave = masses.charm;
    s.mbottomsave = masses.bottom;
    s.mtopsave = masses.top;
}

}  // namespace kelvor::mstw

extern "C" void mstwinit(int32_t*, double*, double*) {}

extern "C" void mstwpdf(int32_t* mem) {
    using namespace kelvor::mstw;
    std::int32_t iset = 0;
    getnset(&iset);
    SlotStore* store = iset >= 1 && iset <= 3 ? slot_store(iset) : nullptr;
    if (store == nullptr || *mem < 0 || *mem > store->nmem) {
        kelvor::frame::message().text("Error in MSTWpdf: no member").integer(*mem).text(" in slot").integer(iset).emit();
        kelvor::frame::stop();
    }
    // The preparation may stop; the member is the slot's only once it is done.
    const MemberParameters& p = store->members[*mem];
    prepare_alphas(p, alphas_masses(p), *store);
    setnmem(&iset, mem);
    masses_ZEP.charm[iset - 1] = p.mCharm;
    masses_ZEP.bottom[iset - 1] = p.mBottom;
    masses_ZEP.top[iset - 1] = store->mtopsave;
}
