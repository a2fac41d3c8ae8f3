// Bicubic cells: the standard 16 x 16 weight matrix that turns corner values
// and derivatives into coefficients, and the evaluation of a cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/bicubic.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

// The weight matrix iwt[k][l] (weight of input l for coefficient
// k = 4(i-1) + (j-1) of t^(i-1) u^(j-1); inputs p, dp/dt, dp/du, d2p/dtdu over
// the corners (0,0), (1,0), (1,1), (0,1)) and its rows of non-zero weights:
// the one bicubic weight matrix of frame/bicubic.hpp.
using frame::bicubic::iwt;
using frame::bicubic::iwt_rows;
using frame::bicubic::WeightMatrix;
using frame::bicubic::WeightRow;

// The bicubic sum of combinations first .. first + count - 1 of a cell at
// (t, u): from r = 0, for i = 4 down to 1,
// r = r t + ((c(i,4) u + c(i,3)) u + c(i,2)) u + c(i,1), the additions taken
// left to right as written: (r t + (...) u) + c(i,1). Written out over i, so that
// the loop over the combinations is straight-line code on each (vectorised, with
// every r in a register).
template <int count>
inline void cell_sum(const Cell& cell, int first, double t, double u, double* __restrict out) {
    const auto& c = cell.c;
    for (int p = first; p < first + count; ++p) {
        double r = 0.0;
        r = r * t + ((c[15][p] * u + c[14][p]) * u + c[13][p]) * u + c[12][p];  // i = 4
        r = r * t + ((c[11][p] * u + c[10][p]) * u + c[9][p]) * u + c[8][p];    // i = 3
        r = r * t + ((c[7][p] * u + c[6][p]) * u + c[5][p]) * u + c[4][p];      // i = 2
        r = r * t + ((c[3][p] * u + c[2][p]) * u + c[1][p]) * u + c[0][p];      // i = 1
        out[p - first] = r;
    }
}

}  // namespace kelvor::mstw
