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
// left to right as written: the one cell sum of frame/bicubic.hpp.
template <int count>
inline void cell_sum(const Cell& cell, int first, double t, double u, double* __restrict out) {
    frame::bicubic::cell_sum<count, np>(cell.c, first, t, u, out);
}

}  // namespace kelvor::mstw
