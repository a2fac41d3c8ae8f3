// The four-point formula of the CTEQ table interpolation and the search for
// the bin of its windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cteq/four_point.hpp"
#include "cteq/table.hpp"

namespace kelvor::cteq {
namespace {

double quadratic(const double* c, double s) { return c[0] + c[1] * s + c[2] * s * s; }

TEST(FourPoint, ReproducesQuadraticsAndTheTwoMiddleNodes) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0), coefficient(-3.0, 3.0);
    for (int trial = 0; trial < 200; ++trial) {
        double nodes[4];
        nodes[0] = u(rng);
        for (int i = 1; i < 4; ++i) nodes[i] = nodes[i - 1] + 0.05 + u(rng);
        const double c[3] = {coefficient(rng), coefficient(rng), coefficient(rng)};
        double f[4];
        for (int i = 0; i < 4; ++i) f[i] = quadratic(c, nodes[i]);
        // points inside the middle interval and beyond the outer nodes
        for (double s : {nodes[1] + 0.3 * (nodes[2] - nodes[1]), nodes[0] - 0.2, nodes[3] + 0.4,
                         nodes[1] + 0.999 * (nodes[2] - nodes[1])}) {
            const double v = four_point(four_point_constants(nodes, s), f[0], f[1], f[2], f[3]);
            EXPECT_NEAR(v, quadratic(c, s), 1e-12 * (1 + std::fabs(quadratic(c, s))))
                << "trial " << trial << " at s = " << s;
        }
        // any values: f2 at s2 and f3 at s3
        const double g[4] = {coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)};
        EXPECT_DOUBLE_EQ(four_point(four_point_constants(nodes, nodes[1]), g[0], g[1], g[2], g[3]), g[1]);
        EXPECT_DOUBLE_EQ(four_point(four_point_constants(nodes, nodes[2]), g[0], g[1], g[2], g[3]), g[2]);
    }
}

TEST(FourPoint, IsNotTheCubicThroughAllFourNodes) {
    const double nodes[4] = {0.0, 1.0, 2.0, 3.0};
    const double cube[4] = {0.0, 1.0, 8.0, 27.0};
    // at the outer nodes it misses s^3 ...
    EXPECT_GT(std::fabs(four_point(four_point_constants(nodes, 0.0), cube[0], cube[1], cube[2],
                                   cube[3]) - 0.0), 0.1);
    EXPECT_GT(std::fabs(four_point(four_point_constants(nodes, 3.0), cube[0], cube[1], cube[2],
                                   cube[3]) - 27.0), 0.1);
    // ... while still passing through the middle nodes
    EXPECT_DOUBLE_EQ(four_point(four_point_constants(nodes, 1.0), cube[0], cube[1], cube[2], cube[3]), 1.0);
}

// The bisection as the windows describe it: bounds -1 and top + 1, the lower
// bound moves when v >= the middle node.
int bisection(const std::vector<double>& nodes, double v) {
    int lower = -1, upper = static_cast<int>(nodes.size());
    while (upper - lower > 1) {
        const int middle = (lower + upper) / 2;
        if (v >= nodes[static_cast<std::size_t>(middle)]) lower = middle;
        else upper = middle;
    }
    return lower;
}

TEST(NodeIndex, FindsTheBinOfTheBisection) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0.01, 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (int size : {4, 5, 17, 97, 205})
        for (bool x_like : {true, false}) {
            // x-like: nodes from 0 spaced by ratio, binned in v^0.3; t-like: even, binned in v
            std::vector<double> nodes(static_cast<std::size_t>(size)), coordinate(nodes.size());
            nodes[0] = x_like ? 0.0 : -1.0;
            for (std::size_t i = 1; i < nodes.size(); ++i)
                nodes[i] = x_like ? (i == 1 ? 1e-7 : nodes[i - 1] * (1.05 + u(rng))) : nodes[i - 1] + u(rng);
            for (std::size_t i = 0; i < nodes.size(); ++i)
                coordinate[i] = x_like ? std::pow(nodes[i], 0.3) : nodes[i];
            const NodeIndex index(coordinate.data(), size - 1);
            std::vector<double> values{-1.0, -inf, inf, nodes.back() * 2 + 1, std::nan("")};
            for (double n : nodes) {
                values.push_back(n);  // a node belongs to the bin it starts
                values.push_back(std::nextafter(n, -inf));
                values.push_back(std::nextafter(n, inf));
            }
            for (int k = 0; k < 300; ++k) values.push_back(u(rng) * nodes.back());
            for (double v : values) {
                const double c = x_like ? std::pow(v, 0.3) : v;
                EXPECT_EQ(index.locate(nodes.data(), size - 1, v, c), bisection(nodes, v))
                    << "size " << size << ", v = " << v;
            }
        }
}

}  // namespace
}  // namespace kelvor::cteq
