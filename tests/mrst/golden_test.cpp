// The MRST bicubic routines against golden values from an independent
// evaluation (tests/mrst/golden_values.py: the weight matrix inverted in
// fractions, the algorithm written out in Python's doubles): a small lattice
// with three negative nodes, one point in every region and branch of bcub2.
// A slip in the order of the kernel's operations changes these bits; the
// backends run the same kernel.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "kelvor/mrst.h"

namespace kelvor::testing {
namespace {

struct Golden {
    double x, q;    // the lattice's coordinates
    double value;   // bcub2's, as the independent evaluation gives it
    const char* region;
};

const Golden golden[] = {
    {-3.3, 1.1, 0x1.e275c2a796aa3p+0, "inside"},
    {-4.0, 1.7, 0x1.d70a3d70a3d72p+0, "inside, on a node"},
    {0.0, 3.5, -0x1.0000000000030p-1, "inside, on the last node"},
    {-9.0, 0.2, -0x1.3333333333333p-1, "inside, on the first node"},
    {-10.5, 3.0, 0x1.b26b03e901200p+0, "below x, logarithmic"},
    {-12.0, 0.3, -0x1.7423ad4f9ac10p-1, "below x, linear"},
    {-2.0, 4.4, 0x1.25a3dc71dbf2bp+1, "above Q2, logarithmic"},
    {-0.1, 4.1, -0x1.d2729c8df90c9p+0, "above Q2, linear"},
    {-11.0, 4.8, 0x1.fbf87cbeb952ep+0, "below x and above Q2"},
    {0.4, 2.0, 0.0, "above x"},
    {-3.0, 0.1, 0.0, "below Q2"},
};

TEST(MrstKernel, GivesTheGoldenValuesOfAnIndependentEvaluation) {
    std::vector<double> xx{-9.0, -6.5, -4.0, -2.5, -1.0, 0.0}, qq{0.2, 0.9, 1.7, 2.6, 3.5};
    int32_t nx = 6, nq = 5;
    // positive but for three nodes, so that each continuation takes both forms
    std::vector<double> f(49 * 5, 0.0);
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= nq; ++j) f[std::size_t(i - 1 + 49 * (j - 1))] = 1.0 + 0.25 * i + 0.15 * j - 0.04 * i * j;
    f[0 + 49 * 0] = -0.6;  // (1, 1)
    f[1 + 49 * 0] = -0.2;  // (2, 1)
    f[5 + 49 * 4] = -0.5;  // (6, 5)
    for (int32_t member : {0, 17}) {
        SCOPED_TRACE("member " + std::to_string(member));
        std::vector<double> cc(std::size_t(31) * 16 * 6 * 5, 0.0);
        bcub1(&member, &nx, &nq, xx.data(), qq.data(), f.data(), cc.data());
        for (const Golden& g : golden) {
            double x = g.x, q = g.q, result = -1.0;
            bcub2(&member, &x, &q, &nx, &nq, xx.data(), qq.data(), cc.data(), &result);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(result), std::bit_cast<std::uint64_t>(g.value))
                << g.region << " at (" << g.x << ", " << g.q << "): " << std::hexfloat << result << " vs "
                << g.value;
        }
    }
}

}  // namespace
}  // namespace kelvor::testing
