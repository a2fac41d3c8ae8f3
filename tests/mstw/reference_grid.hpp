// A straightforward implementation of the grid formulas, one combination at a
// time and counted from 1 as they are written, over the values of a set file's
// text. The library's cell-major evaluation must agree with it bit for bit.
#pragma once

#include <string>
#include <vector>

#include "tests/mstw/mstw_sets.hpp"

namespace kelvor::testing {

struct NoExtrapolationCase {};

class ReferenceGrid {
public:
    // Member `member` of the set at path, written from recipe.
    ReferenceGrid(const std::string& path, int member, const MstwSetRecipe& recipe);

    double ff(int ip, int n, int m) const { return ff_[index(ip, n, m)]; }
    double qq(int m) const { return qq_[m - 1]; }
    int nqc0() const { return nqc0_; }
    int nqb0() const { return nqb0_; }
    // cc(ip, n, m, i, j) of the cell (n, m)
    double coefficient(int ip, int n, int m, int i, int j) const;

    double interpolate(int ip, double lx, double lq) const;
    double extrapolate(int ip, double lx, double lq) const;  // throws NoExtrapolationCase
    Densities evolve(double x, double Q) const;              // x in (0, 1], Q > 0

private:
    static int index(int ip, int n, int m) { return ((m - 1) * 64 + (n - 1)) * 12 + (ip - 1); }
    int locx(const double* t, int n, double v) const;

    MstwSetRecipe recipe_;
    std::vector<double> ff_;
    double xxl_[64], qq_[48], qql_[48];
    int nqc0_ = 0, nqb0_ = 0;
    std::vector<double> cc_;
};

// The x nodes as the set format lists them.
extern const double grid_x_nodes[64];

// Compares every coefficient of a member in the slot bit for bit with the
// reference's; reports the first few differences as failures.
int coefficient_mismatches(int nset, int member, const ReferenceGrid& reference);

}  // namespace kelvor::testing
