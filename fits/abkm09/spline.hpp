// The cubic spline of Forsythe, Malcolm and Moler's SPLINE (spline.cpp), the
// one routine of every family that builds splines along x at read: ABKM09
// and A02M (exported as abkm09spline and a02mspline) and HKN (lspline).
#pragma once

namespace kelvor::abkm09 {

// Through the n points (x[i], y[i]), x increasing: on [x(i), x(i+1)] the
// spline is y(i) + b(i) t + c(i) t^2 + d(i) t^3 with t = z - x(i); at each end
// the third derivative is that of the cubic through the four end points (with
// three points the parabola, with two the line; below two nothing is
// written). b, c and d serve as working storage on the way.
void spline(int n, const double* x, const double* y, double* b, double* c, double* d);

}  // namespace kelvor::abkm09
