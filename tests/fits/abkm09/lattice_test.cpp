// The built-in lattice of the ABKM09 and A02M formats: the x nodes exactly
// as formed, the interval rule at its edges, and the general layout of the
// warnings' numbers (against fixed cases and, when gfortran is at hand, the
// Fortran runtime's G12.3).
#include "fits/abkm09/lattice.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "tests/fits/abkm09/spline_sets.hpp"

namespace kelvor::abkm09 {
namespace {

TEST(Lattice, FormsTheXNodesAndStepsAsTheFormatDoes) {
    const XLattice& l = x_lattice();
    EXPECT_EQ(l.delx, 0.3107108926381747);
    EXPECT_EQ(l.delx1, 0.009799999999999998);
    EXPECT_EQ(l.xx[0], 9.999999999999994e-08);  // a few units below 1e-7
    EXPECT_LT(l.xx[0], 1e-7);
    EXPECT_NEAR(l.xx[48], 0.3, 1e-16);
    EXPECT_EQ(l.xx[98], 1.0);
    // the format's description, formed independently
    EXPECT_EQ(l.xx, splinetest::format_x_nodes());
    for (int i = 1; i < 48; ++i)
        EXPECT_NEAR(std::log(l.xx[i + 1]) - std::log(l.xx[i]), l.delx, 1e-12) << i;
    for (int i = 49; i < 97; ++i)
        EXPECT_NEAR((1 - l.xx[i]) * (1 - l.xx[i]) - (1 - l.xx[i + 1]) * (1 - l.xx[i + 1]), l.delx1,
                    1e-12)
            << i;
}

TEST(Lattice, PlacesXInItsInterval) {
    const XLattice& l = x_lattice();
    const double above_03 = std::nextafter(0.3, 1.0);
    struct Case {
        const char* what;
        double x;
        int ix;
    } cases[] = {
        {"the clamp value 1e-7 (quotient exactly -48)", 1e-7, 1},
        {"the first node itself", l.xx[0], 1},
        {"inside the first interval", 1.2e-7, 1},
        {"0.3 at the right end of interval 48", 0.3, 48},
        {"just above 0.3", above_03, 49},
        {"node 49 (one unit above 0.3)", l.xx[48], 49},
        {"inside interval 50", 0.5 * (l.xx[49] + l.xx[50]), 50},
        {"inside interval 97", 0.5 * (l.xx[96] + l.xx[97]), 97},
        {"between node 98 and 1", 0.95, 98},
        {"x = 1", 1.0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XPlace p = locate_x(c.x);
        EXPECT_EQ(p.ix, c.ix);
        EXPECT_EQ(p.dx, c.x - l.xx[static_cast<std::size_t>(p.ix - 1)]);
        EXPECT_GE(p.dx, 0.0);
    }
    // every x lies in an interval that holds it
    for (int n = 0; n <= 20000; ++n) {
        const double x =
            n < 10000 ? std::exp(std::log(1e-7) + n * (std::log(0.3) - std::log(1e-7)) / 10000)
                      : 0.3 + (n - 10000) * 0.7 / 10000;
        const XPlace p = locate_x(x);
        ASSERT_GE(p.ix, 1);
        ASSERT_LE(p.ix, 99);
        const double lo = l.xx[static_cast<std::size_t>(p.ix - 1)];
        const double hi = p.ix < 99 ? l.xx[static_cast<std::size_t>(p.ix)] : 1.0;
        // within the interval, allowing the rounding of the quotient at the ends
        ASSERT_GE(x, lo * (1 - 1e-12)) << "x " << x << " ix " << p.ix;
        ASSERT_LE(x, hi * (1 + 1e-12)) << "x " << x << " ix " << p.ix;
    }
}

TEST(Lattice, PlacesTheQ2NodesAtTheirStepsInS) {
    EXPECT_EQ(dels_value, 0.1057296547175951);
    EXPECT_EQ(lambda2_single, 0.03999999910593033);
    // with Lambda^2 = 0.04 the last node falls exactly 19 steps on
    EXPECT_EQ((s_of(2e8) - s_origin) / dels_value, 19.0);
    const auto& q2 = splinetest::format_q2_nodes();
    EXPECT_NEAR(q2[0], 0.8, 1e-15);
    EXPECT_NEAR(q2[19], 2e8, 1e-6);
    for (int j = 1; j < 20; ++j) {
        const SPlace p =
            place_in_s((s_of(q2[static_cast<std::size_t>(j)]) - s_origin) / dels_value);
        // on the node, up to rounding in s: just below or at it
        EXPECT_TRUE((p.is == j + 1 && p.ds < 1e-12) || (p.is == j && p.ds > 1 - 1e-12))
            << "node " << j + 1 << ": is " << p.is << " ds " << p.ds;
    }
}

// Numbers in the warnings' layout: zero and magnitudes that round into
// [0.1, 1000) in fixed point with four blanks after, all else 0.ddd E+ee.
TEST(WarningLayout, WritesTheGeneralFormatTwelveWideWithThreeDigits) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "    0.00    "},
        {0.1, "   0.100    "},
        {0.09996, "   0.100    "},
        {0.09994, "   0.999E-01"},
        {0.5, "   0.500    "},
        {5.0, "    5.00    "},
        {9.996, "    10.0    "},
        {50.0, "    50.0    "},
        {500.0, "    500.    "},
        {999.4, "    999.    "},
        {999.6, "   0.100E+04"},
        {1000.0, "   0.100E+04"},
        {2.5e8, "   0.250E+09"},
        {1e-8, "   0.100E-07"},
        {-0.5, "  -0.500    "},
        {-5e-3, "  -0.500E-02"},
        {1e-200, "   0.100-199"},
        {1e300, "   0.100+301"},
        {std::numeric_limits<double>::infinity(), "    Infinity"},
        {-std::numeric_limits<double>::infinity(), "   -Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "         NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(frame::field_g(c.v, 12, 3), c.text) << c.v;
}

TEST(WarningLayout, AgreesWithTheFortranRuntime) {
#ifndef KELVOR_G_REFERENCE
    GTEST_SKIP() << "gfortran was not found when the build was configured";
#else
    std::ifstream in(KELVOR_G_REFERENCE);
    ASSERT_TRUE(in) << KELVOR_G_REFERENCE;
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        // "<16 hex digits of the bits> [<the G12.3 field>]"
        ASSERT_GE(line.size(), 17u + 14u) << line;
        const double v = std::bit_cast<double>(
            static_cast<std::uint64_t>(std::stoull(line.substr(0, 16), nullptr, 16)));
        const std::string field = line.substr(18, line.size() - 19);
        EXPECT_EQ(frame::field_g(v, 12, 3), field) << line;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
#endif
}

}  // namespace
}  // namespace kelvor::abkm09
