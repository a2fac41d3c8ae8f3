// The alpha_s evolution works on the state blocks of mstw.h, which hold the
// last preparation. Each slot keeps a copy of its own, put back before its
// alpha_s is asked, so slots never see each other's member.
#pragma once

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// 4 pi as the evolution writes it, dividing on input and multiplying on output.
constexpr double four_pi = 12.56637061435916;

AlphasState save_alphas_state();
void restore_alphas_state(const AlphasState& state);

// The masses handed to the alpha_s evolution.
struct AlphasMasses {
    double charm, bottom, top;
};

// Prepares the evolution for a member with these masses and keeps masses and
// state with the slot (the preparation of mstwpdf and of the threshold moves of
// mstwalfa). A preparation that stops leaves the slot's masses and state as
// they were.
void prepare_alphas(const MemberParameters& p, AlphasMasses masses, SlotStore& s);

}  // namespace kelvor::mstw
