// The four-point formula of the CTEQ table interpolation, the same in x (on
// s = x^0.3) and in t. For nodes s1 < s2 < s3 < s4, a point s and node values
// f1..f4, with dij = si - sj, y2 = s - s2, y3 = s - s3:
//   c1 = d13/d23, c2 = d12/d23, c3 = d34/d23, c4 = d24/d23,
//   D = d12 d34 - (d12 + d13)(d24 + d34), m = y2 y3 / D,
//   c5 = (d34 y2 - (d24 + d34) y3) m / d12, c6 = ((d12 + d13) y2 - d12 y3) m / d34,
//   g1 = c1 f2 - c2 f3, g4 = c4 f3 - c3 f2,
//   value = (c5 (f1 - g1) + c6 (f4 - g4) + f2 y3 - f3 y2) / d23.
// It reproduces f2 at s2, f3 at s3 and any quadratic, but in general not f1
// or f4. What depends on the nodes alone is kept per cell of a table; the
// value itself, for a double and for columns side by side, is
// four_point_lanes.hpp's.
#pragma once

#include <cstddef>

#include "cteq/four_point_lanes.hpp"
#include "cteq/four_point_types.hpp"

namespace kelvor::cteq {

inline FourPointNodes four_point_nodes(const double* nodes) {
    const double s1 = nodes[0], s2 = nodes[1], s3 = nodes[2], s4 = nodes[3];
    FourPointNodes n;
    n.s2 = s2;
    n.s3 = s3;
    n.d12 = s1 - s2;
    const double d13 = s1 - s3;
    n.d23 = s2 - s3;
    const double d24 = s2 - s4;
    n.d34 = s3 - s4;
    n.c1 = d13 / n.d23;
    n.c2 = n.d12 / n.d23;
    n.c3 = n.d34 / n.d23;
    n.c4 = d24 / n.d23;
    n.sum12_13 = n.d12 + d13;
    n.sum24_34 = d24 + n.d34;
    n.det = n.d12 * n.d34 - n.sum12_13 * n.sum24_34;
    return n;
}

inline FourPoint four_point_at(const FourPointNodes& n, double s) {
    FourPoint w;
    w.d23 = n.d23;
    w.y2 = s - n.s2;
    w.y3 = s - n.s3;
    w.c1 = n.c1;
    w.c2 = n.c2;
    w.c3 = n.c3;
    w.c4 = n.c4;
    const double m = w.y2 * w.y3 / n.det;
    w.c5 = (n.d34 * w.y2 - n.sum24_34 * w.y3) * m / n.d12;
    w.c6 = (n.sum12_13 * w.y2 - n.d12 * w.y3) * m / n.d34;
    return w;
}

inline FourPoint four_point_constants(const double* nodes, double s) {
    return four_point_at(four_point_nodes(nodes), s);
}

}  // namespace kelvor::cteq
