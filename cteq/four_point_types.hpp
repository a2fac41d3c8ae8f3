// The constants of the four-point formula (four_point.hpp), as plain data:
// this header has no functions, so a source compiled for other instructions
// can share it.
#pragma once

namespace kelvor::cteq {

// The constants of four nodes.
struct FourPointNodes {
    double s2, s3, d12, d23, d34, sum12_13, sum24_34, det, c1, c2, c3, c4;
};

// The constants of the nodes and a point.
struct FourPoint {
    double d23, y2, y3, c1, c2, c3, c4, c5, c6;
};

}  // namespace kelvor::cteq
