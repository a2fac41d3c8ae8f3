// The spline routine under both exported names: it reproduces cubics, meets
// its end conditions, is smooth at the knots, and has its own answers for
// two and three points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kelvor/a02m.h"
#include "kelvor/abkm09.h"

namespace {

using SplineRoutine = void (*)(std::int32_t*, double*, double*, double*, double*, double*);

// On interval i, at distance h from its left node, the spline is y + b h + c h^2 + d h^3, so c is
// half the second derivative and d a sixth of the third.
struct Coefficients {
    std::vector<double> b, c, d;
};

// x and y come by value because the routine takes pointers to non-const data. Filling the results
// with -99 makes a place the routine leaves unwritten show up in the comparisons.
Coefficients run(SplineRoutine routine, std::vector<double> x, std::vector<double> y) {
    std::int32_t n = static_cast<std::int32_t>(x.size());
    Coefficients k{std::vector<double>(x.size(), -99.0), std::vector<double>(x.size(), -99.0),
                   std::vector<double>(x.size(), -99.0)};
    routine(&n, x.data(), y.data(), k.b.data(), k.c.data(), k.d.data());
    return k;
}

// Uneven nodes, like the lattice's: geometric, then closing in on 1.
std::vector<double> uneven_nodes(int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    // Both terms grow with i, so the nodes increase strictly, and their spacing differs from
    // interval to interval.
    for (int i = 0; i < n; ++i) x[i] = 0.05 * std::pow(1.3, i) + 0.01 * i * i;
    return x;
}

// cubic1 and cubic2 are the first and second derivatives worked out by hand; the three change
// together, along with the -0.4 expected for d.
double cubic(double z) { return 2.0 - 1.5 * z + 0.75 * z * z - 0.4 * z * z * z; }
double cubic1(double z) { return -1.5 + 1.5 * z - 1.2 * z * z; }
double cubic2(double z) { return 1.5 - 2.4 * z; }

const SplineRoutine routines[] = {abkm09spline, a02mspline};

TEST(Spline, ReproducesACubicExactlyUpToRounding) {
    for (SplineRoutine routine : routines) {
        // Four is the smallest count at which the end conditions have four points to work from.
        // The cubic through those points is then the tested cubic itself, so the whole spline must
        // coincide with it.
        for (int n : {4, 5, 9, 99}) {
            const std::vector<double> x = uneven_nodes(n);
            std::vector<double> y;
            for (double z : x) y.push_back(cubic(z));
            const Coefficients k = run(routine, x, y);
            for (int i = 0; i < n; ++i) {
                SCOPED_TRACE(::testing::Message() << "n " << n << " node " << i);
                // The bound grows with the cube of x, the cubic's leading power: at x = 2 it is
                // 9e-9.
                const double scale = 1.0 + std::fabs(x[i]) * std::fabs(x[i]) * std::fabs(x[i]);
                EXPECT_NEAR(k.b[i], cubic1(x[i]), 1e-9 * scale);
                EXPECT_NEAR(k.c[i], cubic2(x[i]) / 2.0, 1e-9 * scale);
                EXPECT_NEAR(k.d[i], -0.4, 1e-9 * scale);
            }
        }
    }
}

// Third divided difference of four points.
double third_difference(const double* x, const double* y) {
    // For y = x^3 at 0, 1, 2, 3 the first differences are 1, 7, 19, the second 3 and 6, and the
    // third 1: the coefficient of x^3, directly comparable with d.
    auto dd = [](double x0, double x1, double y0, double y1) { return (y1 - y0) / (x1 - x0); };
    const double a = dd(x[0], x[1], y[0], y[1]), b = dd(x[1], x[2], y[1], y[2]),
                 c = dd(x[2], x[3], y[2], y[3]);
    const double ab = (b - a) / (x[2] - x[0]), bc = (c - b) / (x[3] - x[1]);
    return (bc - ab) / (x[3] - x[0]);
}

TEST(Spline, InterpolatesSmoothlyAndMatchesTheEndConditions) {
    for (SplineRoutine routine : routines) {
        for (int n : {4, 6, 99}) {
            SCOPED_TRACE(::testing::Message() << "n " << n);
            const std::vector<double> x = uneven_nodes(n);
            std::vector<double> y;
            for (double z : x) y.push_back(std::exp(-2.0 * z) * std::sin(5.0 * z) + z);
            const Coefficients k = run(routine, x, y);
            // value, slope and curvature continue across each interior knot
            for (int i = 0; i + 1 < n; ++i) {
                // The last pass ends at the final node, so the slope and curvature stored there
                // are checked too, although no interval starts at it.
                const double h = x[i + 1] - x[i];
                const double value = y[i] + k.b[i] * h + k.c[i] * h * h + k.d[i] * h * h * h;
                const double slope = k.b[i] + 2.0 * k.c[i] * h + 3.0 * k.d[i] * h * h;
                const double curvature = 2.0 * k.c[i] + 6.0 * k.d[i] * h;
                EXPECT_NEAR(value, y[i + 1], 1e-12) << "knot " << i + 1;
                EXPECT_NEAR(slope, k.b[i + 1], 1e-9) << "knot " << i + 1;
                EXPECT_NEAR(curvature, 2.0 * k.c[i + 1], 1e-8) << "knot " << i + 1;
            }
            // the third derivative at each end is that of the cubic through
            // the four end points
            EXPECT_NEAR(k.d[0], third_difference(&x[0], &y[0]), 1e-9);
            // The last interval starts at place n - 2, and its four end points begin at n - 4;
            // with n = 4 these are the same points as at the left end.
            EXPECT_NEAR(k.d[n - 2], third_difference(&x[n - 4], &y[n - 4]), 1e-9);
            // No interval starts at the last node, so its d is a plain copy and must be equal to
            // the bit.
            EXPECT_EQ(k.d[n - 1], k.d[n - 2]);
        }
    }
}

TEST(Spline, TwoPointsGiveTheLine) {
    for (SplineRoutine routine : routines) {
        // The slope is (7 - 2) / (3 - 1) = 2.5, exact in binary, so equality can be asked for.
        // Both places must be filled, the second as well.
        const Coefficients k = run(routine, {1.0, 3.0}, {2.0, 7.0});
        EXPECT_EQ(k.b, (std::vector<double>{2.5, 2.5}));
        EXPECT_EQ(k.c, (std::vector<double>{0.0, 0.0}));
        EXPECT_EQ(k.d, (std::vector<double>{0.0, 0.0}));
    }
}

// Without the end conditions the three equations make the curvature equal
// at all three points: the parabola through them.
TEST(Spline, ThreePointsGiveTheParabolaThroughThem) {
    for (SplineRoutine routine : routines) {
        const std::vector<double> x = {0.0, 1.0, 3.0};
        const std::vector<double> y = {1.0, 2.0, 16.0};  // 1 - x + 2 x^2
        const Coefficients k = run(routine, x, y);
        for (int i = 0; i < 3; ++i) {
            // The slope of 1 - x + 2 x^2 is -1, 3 and 11 at the three nodes, and c is 2
            // throughout.
            EXPECT_NEAR(k.b[i], -1.0 + 4.0 * x[i], 1e-14) << i;
            EXPECT_NEAR(k.c[i], 2.0, 1e-14) << i;
            EXPECT_NEAR(k.d[i], 0.0, 1e-14) << i;
        }
    }
}

TEST(Spline, FewerThanTwoPointsLeaveTheCoefficientsAlone) {
    for (SplineRoutine routine : routines) {
        for (std::int32_t n : {1, 0, -3}) {
            // One double stands behind each pointer, and the marks 7, 8 and 9 must survive. n is a
            // copy in the loop so that its address can be passed.
            double x = 1.0, y = 2.0, b = 7.0, c = 8.0, d = 9.0;
            routine(&n, &x, &y, &b, &c, &d);
            EXPECT_EQ(b, 7.0);
            EXPECT_EQ(c, 8.0);
            EXPECT_EQ(d, 9.0);
        }
    }
}

TEST(Spline, BothNamesGiveTheSameBits) {
    const std::vector<double> x = uneven_nodes(37);
    std::vector<double> y;
    for (double z : x) y.push_back(std::cos(3.0 * z) / (1.0 + z));
    const Coefficients a = run(abkm09spline, x, y), b = run(a02mspline, x, y);
    // Vector equality compares value by value with no tolerance, so even a different order of
    // operations that changes the rounding would fail here.
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.d, b.d);
}

}  // namespace
