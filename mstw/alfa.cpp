// mstwalfa: alpha_s of the current slot's selected member. A scale above a
// placeholder mass of an inactive flavour moves the masses above it, so the
// flavour number never rises above the member's maximum.
#include "mstw/alphas.hpp"
#include "kelvor/mstw.h"
#include "mstw/storage.hpp"

extern "C" void mstwalfa(double* alfas, double* Q) {
    using namespace kelvor::mstw;
    const Current c = current("MSTWalfa");
    SlotStore& s = c.store;
    const MemberParameters& p = s.members[c.imem];
    restore_alphas_state(s.alphas);

    const double q = *Q;
    AlphasMasses m{s.mcharmsave, s.mbottomsave, s.mtopsave};
    if (p.max_flavours == 5 && q > m.top) {
        m.top = 2 * q;
        prepare_alphas(p, m, s);
    } else if (p.max_flavours == 4 && q > m.bottom) {
        m.bottom = 2 * q;
        m.top = 2 * q / 0.9;
        prepare_alphas(p, m, s);
    } else if (p.max_flavours == 3 && q > m.charm) {
        m.charm = 2 * q;
        m.bottom = 2 * q * 0.9 / 0.8;
        m.top = m.bottom / 0.9;
        prepare_alphas(p, m, s);
    }
    double scale = q;
    *alfas = mstwalphas(&scale);
}
