// The bicubic coefficients of one combination of one member: derivatives at
// the nodes that never reach across a threshold pair, then one cell at a time.
#pragma once

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// Fills coefficient column ip (0..11) of the member's cells from its grid values
// ff[(m * nx + n) * np + ip] (n, m from 0), the log10 x nodes, its log10 Q^2
// nodes and threshold places nqc0, nqb0 (from 1).
void fill_coefficients(int ip, const double* ff, const double* xxl, const double* qql,
                       int nqc0, int nqb0, Cell* cells);

}  // namespace kelvor::mstw
