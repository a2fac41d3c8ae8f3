// The bicubic coefficients of a member: derivatives at the nodes that never
// reach across a threshold pair, then one cell at a time. Two forms with the
// same results: one combination at a time (initialisemstwpdf, the form the
// algorithm is written in), and all twelve at once (what read uses).
#pragma once

#include <cstddef>
#include <vector>

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// Fills coefficient column ip (0..11) of the member's cells from its grid values
// ff[(m * nx + n) * np + ip] (n, m from 0), the log10 x nodes, its log10 Q^2
// nodes and threshold places nqc0, nqb0 (from 1).
void fill_coefficients(int ip, const double* ff, const double* xxl, const double* qql,
                       int nqc0, int nqb0, Cell* cells);

// A member's grid values of all combinations, and the work areas of their
// derivatives: per node (n, m) (from 1) a row of np values, x node outer (the
// order of the grid lines and of the cells), reused from member to member.
struct MemberGrid {
    MemberGrid();  // a failed allocation is the fatal "Memory allocation failed"

    static std::size_t index(int n, int m) { return (std::size_t(n - 1) * nq + (m - 1)) * np; }
    double* values(int n, int m) { return &y[index(n, m)]; }

    // grid values; derivatives in log10 x, in log10 Q^2, and the mean of the two
    // cross-derivative estimates
    std::vector<double> y, y1, y2, y12;
};

// Fills all np coefficient columns of the member's cells, each bit for bit as
// fill_coefficients gives it for finite grid values.
void fill_member_coefficients(MemberGrid& grid, const double* xxl, const double* qql, int nqc0,
                              int nqb0, Cell* cells);

}  // namespace kelvor::mstw
