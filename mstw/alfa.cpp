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
    if (p.max_flavours == 5 && q > s.mtopsave) {
        s.mtopsave = 2 * q;
        prepare_alphas(p, s);
    } else if (p.max_flavours == 4 && q > s.mbottomsave) {
        s.mbottomsave = 2 * q;
        s.mtopsave = 2 * q / 0.9;
        prepare_alphas(p, s);
    } else if (p.max_flavours == 3 && q > s.mcharmsave) {
        s.mcharmsave = 2 * q;
        s.mbottomsave = 2 * q * 0.9 / 0.8;
        s.mtopsave = s.mbottomsave / 0.9;
        prepare_alphas(p, s);
    }
    double scale = q;
    *alfas = mstwalphas(&scale);
}
