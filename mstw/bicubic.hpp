// Bicubic cells: the standard 16 x 16 weight matrix that turns corner values
// and derivatives into coefficients, and the evaluation of a cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// iwt[k][l]: weight of input l for coefficient k = 4(i-1) + (j-1) of
// t^(i-1) u^(j-1). The inputs are four blocks (p, dp/dt, dp/du, d2p/dtdu), each
// over the corners (0,0), (1,0), (1,1), (0,1). The matrix is the inverse of the
// map from coefficients to inputs: the tensor product of the cubic Hermite
// matrix with itself, which gives each coefficient from (p(0), p(1), p'(0), p'(1)).
using WeightMatrix = std::array<std::array<int, 16>, 16>;
constexpr WeightMatrix iwt = [] {
    // coefficients a0..a3 of a cubic from p(0), p(1), p'(0), p'(1)
    constexpr int hermite[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};
    constexpr int corner_t[4] = {0, 1, 1, 0};
    constexpr int corner_u[4] = {0, 0, 1, 1};
    WeightMatrix w{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int block = 0; block < 4; ++block)
                for (int corner = 0; corner < 4; ++corner) {
                    int p = corner_t[corner] + (block == 1 || block == 3 ? 2 : 0);
                    int q = corner_u[corner] + (block == 2 || block == 3 ? 2 : 0);
                    w[4 * i + j][4 * block + corner] = hermite[i][p] * hermite[j][q];
                }
    return w;
}();

// The non-zero weights of each row in column order, so the product skips the
// zeros and sums the rest in the same order (a zero term never changes a sum).
struct WeightRow {
    int count = 0;
    std::array<std::uint8_t, 16> column{};
    std::array<double, 16> weight{};
};
constexpr std::array<WeightRow, 16> iwt_rows = [] {
    std::array<WeightRow, 16> rows{};
    for (int k = 0; k < 16; ++k)
        for (int l = 0; l < 16; ++l)
            if (iwt[k][l] != 0) {
                rows[k].column[rows[k].count] = static_cast<std::uint8_t>(l);
                rows[k].weight[rows[k].count] = iwt[k][l];
                ++rows[k].count;
            }
    return rows;
}();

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
