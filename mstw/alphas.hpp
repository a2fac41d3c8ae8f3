// The alpha_s evolution on an explicit state (AlphasState): what a member's
// selection prepares and its alpha_s reads. The exported routines of mstw.h
// run the same functions on the state blocks.
#pragma once

#include <cstdint>

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// 4 pi as the evolution writes it, dividing on input and multiplying on output.
constexpr double four_pi = 12.56637061435916;

// The state blocks as one state, and back.
AlphasState save_alphas_state();
void restore_alphas_state(const AlphasState& state);

// The steps of the evolution (mstw.h has each one's exported form).
void beta_coefficients(AlphasState& s);
double run_as(const AlphasState& s, double r2, double r20, double as0, std::int32_t nf);
double cross_threshold(const AlphasState& s, double as0, double logratio, std::int32_t nf);
void threshold_values(AlphasState& s, double mc2, double mb2, double mt2);
void init_alphas_r0(AlphasState& s, std::int32_t order, double fr2, double r0, double asr0, double mc,
                    double mb, double mt);
double alphas_at(const AlphasState& s, double mur);
double alphas_r0_mismatch(AlphasState& s, double asr0);
void init_alphas(AlphasState& s, std::int32_t order, double fr2, double mur, double asmur, double mc,
                 double mb, double mt);

// The preparation for a member with these masses (that of mstwpdf and of the
// threshold moves of mstwalfa) into s.
void prepare_alphas(const MemberParameters& p, AlphasMasses masses, AlphasState& s);

}  // namespace kelvor::mstw
