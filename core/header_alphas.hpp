// alpha_s that the core answers from a set's header alone, for the set form
// of the families whose alpha_s is the core's (the slot service and the set
// run the same function).
#pragma once

#include <cstdint>

#include "core/set_header.hpp"

namespace kelvor::core {

// alphamrs for a set with this header: alpha_s at Q (GeV) run from the
// header's reference value at its order with at most nflav active flavours;
// NaN for an alpha_s order outside 0..2.
double mrs_alphas(const SetHeader& header, std::int32_t nflav, double Q);

}  // namespace kelvor::core
