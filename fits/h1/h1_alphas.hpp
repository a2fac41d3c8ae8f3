// alpha_s of the H1 backend for an alpha_s order (0 LO, 1 NLO); another
// order is the "iord = " stop.
#pragma once

namespace kelvor::h1 {

double alphas_of_order(int iord, double Q);

}  // namespace kelvor::h1
