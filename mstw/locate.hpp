// Locating a value in an increasing node table: the bisection that defines the
// cell, and a bin table that finds the same cell without bisecting.
#pragma once

#include "mstw/storage.hpp"

namespace kelvor::mstw {

// The cell of v in t[0..n-1], counted from 1 (the bisection of mstwlocx).
int locate_by_bisection(const double* t, int n, double v);

// The start table for t[0..n-1].
CellIndex make_cell_index(const double* t, int n);

// The same cell as locate_by_bisection, from the bin of v.
inline int locate(const double* t, int n, const CellIndex& index, double v) {
    if (v == t[0]) return 1;
    if (v == t[n - 1]) return n - 1;
    if (!(v >= t[0])) return 0;  // below the table, or NaN
    if (v > t[n - 1]) return n;
    double b = (v - index.first) * index.scale;
    int bin = b < CellIndex::bins - 1 ? static_cast<int>(b) : CellIndex::bins - 1;
    int k = index.start[bin];  // from 1; t[k - 1] is its lower node
    while (k > 1 && v < t[k - 1]) --k;
    while (v >= t[k]) ++k;     // stops at the last node: v < t[n - 1] here
    return k;
}

// The cell index of the x nodes.
const CellIndex& x_index();

}  // namespace kelvor::mstw
