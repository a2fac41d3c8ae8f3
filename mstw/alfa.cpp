// alpha_s of a member. A scale above a placeholder mass of an inactive flavour
// moves the masses above it, so the flavour number never rises above the
// member's maximum; the value is that of a preparation with the moved masses.
#include "kelvor/mstw.h"
#include "mstw/alphas.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

namespace {

// The preparation alpha_s at q is read from: the member's, or, where q lies
// above a mass of an inactive flavour, one made in `moved` with the masses
// moved above q. Which masses are moved depends only on the member's
// preparation, so every call answers as the first after the selection.
const AlphasState& state_for(const MstwSet& set, int member, double q, AlphasState& moved) {
    const MemberAlphas& prepared = member_alphas(set, member);
    const MemberParameters& p = set.members[static_cast<std::size_t>(member)];
    AlphasMasses m = prepared.masses;
    if (p.max_flavours == 5 && q > m.top) {
        m.top = 2 * q;
    } else if (p.max_flavours == 4 && q > m.bottom) {
        m.bottom = 2 * q;
        m.top = 2 * q / 0.9;
    } else if (p.max_flavours == 3 && q > m.charm) {
        m.charm = 2 * q;
        m.bottom = 2 * q * 0.9 / 0.8;
        m.top = m.bottom / 0.9;
    } else {
        return prepared.state;
    }
    prepare_alphas(p, m, moved);
    return moved;
}

}  // namespace

double member_alphas_at(const MstwSet& set, int member, double Q) {
    AlphasState moved{};
    return alphas_at(state_for(set, member, Q, moved), Q);
}

}  // namespace kelvor::mstw

// The slot's member; the state blocks then hold the preparation it was
// answered from.
extern "C" void mstwalfa(double* alfas, double* Q) {
    using namespace kelvor::mstw;
    const Current c = current("MSTWalfa");
    AlphasState moved{};
    const AlphasState& s = state_for(c.set, c.imem, *Q, moved);
    restore_alphas_state(s);
    *alfas = alphas_at(s, *Q);
}
