// Locating a value in an increasing node table: the bisection that defines the
// cell, and a bin table that finds the same cell without bisecting.
#pragma once

#include "frame/locate.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

// The bisection of mstwlocx, the bin table and the walk that finds the same
// cell: frame/locate.hpp.
inline int locate_by_bisection(const double* t, int n, double v) { return frame::locate(t, n, v); }
using frame::locate;
using frame::make_cell_index;

}  // namespace kelvor::mstw
