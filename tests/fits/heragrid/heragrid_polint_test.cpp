// herapolint on its own: Neville's scheme through up to ten points, its last
// correction, the nearest node chosen first on ties, and the early return
// when two nodes coincide as seen from the point.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kelvor/heragrid.h"

namespace {

struct Result {
    double y, dy;
};

Result polint(std::vector<double> xa, std::vector<double> ya, int n, double x, double dy = -99.0) {
    std::int32_t nn = n;
    double y = -77.0;
    herapolint(xa.data(), ya.data(), &nn, &x, &y, &dy);
    return {y, dy};
}

TEST(HeraPolint, ReproducesPolynomialsOfDegreeBelowThePointCount) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0), where(-0.5, 3.5);
    for (int n = 1; n <= 10; ++n) {
        std::vector<double> a(static_cast<std::size_t>(n));
        for (double& c : a) c = coefficient(rng);
        auto p = [&](double v) {
            double s = 0.0;
            for (std::size_t i = a.size(); i-- > 0;) s = s * v + a[i];
            return s;
        };
        std::vector<double> xa, ya;
        for (int i = 0; i < n; ++i) {
            xa.push_back(0.3 * i + 0.01 * i * i);
            ya.push_back(p(xa.back()));
        }
        for (int trial = 0; trial < 20; ++trial) {
            const double v = where(rng);
            EXPECT_NEAR(polint(xa, ya, n, v).y, p(v), 1e-9) << "n " << n << " x " << v;
        }
    }
}

TEST(HeraPolint, GivesTheLastCorrectionAndTakesTheFirstNearestNode) {
    // a line through (0, 1), (1, 3) at 0.2: from node 1, one correction of 0.4
    Result r = polint({0.0, 1.0}, {1.0, 3.0}, 2, 0.2);
    EXPECT_DOUBLE_EQ(r.y, 1.4);
    EXPECT_DOUBLE_EQ(r.dy, 0.4);
    // halfway between two nodes the first is the nearest: the correction goes up from it
    r = polint({1.0, 3.0}, {10.0, 20.0}, 2, 2.0);
    EXPECT_EQ(r.y, 15.0);
    EXPECT_EQ(r.dy, 5.0);
    // one point: its value, no correction made
    r = polint({2.0}, {7.0}, 1, 5.0);
    EXPECT_EQ(r.y, 7.0);
    EXPECT_EQ(r.dy, -99.0);
}

TEST(HeraPolint, ReturnsAtOnceWhenTwoNodesCoincide) {
    // the nearest node is 3 (the fourth); the second and third nodes coincide,
    // which the first sweep meets before making any correction
    Result r = polint({1.0, 2.0, 2.0, 3.0, 4.0}, {5.0, 6.0, 7.0, 8.0, 9.0}, 5, 2.6);
    EXPECT_EQ(r.y, 8.0);
    EXPECT_EQ(r.dy, -99.0);
    // far from all nodes, their differences vanish in the rounding: every
    // node is equally near, the first is taken, and no correction is made
    r = polint({1.0, 2.0, 3.0, 4.0, 5.0}, {5.0, 6.0, 7.0, 8.0, 9.0}, 5, 1e300);
    EXPECT_EQ(r.y, 5.0);
    EXPECT_EQ(r.dy, -99.0);
}

TEST(HeraPolint, RefusesPointCountsOutsideOneToTen) {
    std::vector<double> xa(12, 1.0), ya(12, 1.0);
    for (int i = 0; i < 12; ++i) xa[static_cast<std::size_t>(i)] = i;
    for (int n : {0, -1, 11}) {
        const Result r = polint(xa, ya, n, 0.5);
        EXPECT_TRUE(std::isnan(r.y)) << "n " << n;
        EXPECT_TRUE(std::isnan(r.dy)) << "n " << n;
    }
}

}  // namespace
