// hknevolve through the public interface: stored values at the nodes, zero at
// x = 1, the spline and the ln Q^2 blend on values known exactly, the
// arithmetic bit for bit over the tables as historically laid out, the range
// stops with their messages, and the member the core records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "frame/stop.hpp"
#include "kelvor/hkn.h"
#include "kelvor/kelvor.h"
#include "tests/fits/hkn/hkn_sets.hpp"

namespace kelvor::hkntest {
namespace {

// A model set with members 0..2, written once for the suite. Held by pointer:
// a death test's child must not remove the directory on its way out.
class HknModelSet : public testing::SetSuite<HknModelSet, HknTable> {
public:
    static std::string write(const testing::TempDir& dir) { return write_model_set(dir, "model.hkn", 2); }
    static HknTable parse(const std::string& path) { return parse_hkn_file(path); }

protected:
    static Densities stored(int m, int k, int j) {
        std::array<double, 7> v{};
        for (int l = 0; l < 7; ++l) v[static_cast<std::size_t>(l)] = k == 116 ? 0.0 : reference->value(m, l, k, j);
        return assemble(v);
    }
};

TEST_F(HknModelSet, TheNodesAreTheDecimalsToSevenDigits) {
    EXPECT_EQ(x_nodes()[0], 1e-9);
    EXPECT_EQ(x_nodes()[1], 1.333521e-09);
    EXPECT_EQ(x_nodes()[48], 1e-3);
    EXPECT_EQ(x_nodes()[49], 1.154782e-03);
    EXPECT_EQ(x_nodes()[80], 0.1);
    EXPECT_EQ(x_nodes()[116], 1.0);
}

TEST_F(HknModelSet, ReturnsTheStoredValuesAtTheNodes) {
    for (int m : {0, 2}) {
        select(1, m);
        for (int k = 0; k < 117; ++k) {
            for (int j = 0; j < 33; ++j) {
                const double Q = root_of(q2_nodes()[static_cast<std::size_t>(j)]);
                if (std::isnan(Q)) continue;  // no double squares to this node
                SCOPED_TRACE(::testing::Message() << "member " << m << " x node " << k + 1
                                                  << " Q^2 node " << j + 1);
                // the last Q^2 node is reached from the cell below with t = 1;
                // x = 1 (node 117) gives zero
                ASSERT_EQ(xf(1, x_nodes()[static_cast<std::size_t>(k)], Q), stored(m, k, j));
            }
        }
    }
}

TEST_F(HknModelSet, IsZeroAtXEqualToOne) {
    for (double Q : {1.0, 1.7, 10.0, 333.0, 1e4})
        for (double v : xf(1, 1.0, Q)) EXPECT_EQ(v, 0.0) << "Q " << Q;
}

// The evaluation written out over the four tables as historically laid out
// (x node fastest, then Q^2 node, density, member), splines by lspline.
class HistoricalTables {
public:
    explicit HistoricalTables(const HknTable& t)
        : y(size), b(size), c(size), d(size), x(x_nodes()) {
        for (int m = 0; m <= t.nmem; ++m)
            for (int l = 1; l <= 7; ++l)
                for (int j = 1; j <= 33; ++j) {
                    for (int k = 1; k <= 116; ++k) y[at(k, j, l, m)] = t.value(m, l - 1, k - 1, j - 1);
                    y[at(117, j, l, m)] = 0.0;
                    std::int32_t n = 117, slot = 1, ll = l, jj = j, mm = m;
                    lspline(&n, x.data(), y.data(), b.data(), c.data(), d.data(), &slot, &ll, &jj, &mm);
                }
    }
    Densities evolve(int m, double xv, double Q) const {
        const double q2 = Q * Q;
        const std::vector<double>& qg = q2_nodes();
        int j = 1, k = 1;
        for (int n = 1; n <= 33; ++n)
            if (qg[static_cast<std::size_t>(n - 1)] <= q2) j = n;
        if (j == 33) j = 32;
        for (int n = 1; n <= 117; ++n)
            if (x[static_cast<std::size_t>(n - 1)] <= xv) k = n;
        const double dx = xv - x[static_cast<std::size_t>(k - 1)];
        const double lo = std::log(qg[static_cast<std::size_t>(j - 1)]);
        const double t = (std::log(q2) - lo) / (std::log(qg[static_cast<std::size_t>(j)]) - lo);
        std::array<double, 7> v{};
        for (int l = 1; l <= 7; ++l) {
            const std::size_t p = at(k, j, l, m), q = at(k, j + 1, l, m);
            const double s1 = ((d[p] * dx + c[p]) * dx + b[p]) * dx + y[p];
            const double s2 = ((d[q] * dx + c[q]) * dx + b[q]) * dx + y[q];
            v[static_cast<std::size_t>(l - 1)] = s1 * (1.0 - t) + s2 * t;
        }
        return assemble(v);
    }

private:
    static constexpr std::size_t size = 117 * 33 * 7 * 20;
    static std::size_t at(int k, int j, int l, int m) {
        return static_cast<std::size_t>(k - 1) +
               117 * (static_cast<std::size_t>(j - 1) +
                      33 * (static_cast<std::size_t>(l - 1) + 7 * static_cast<std::size_t>(m)));
    }
    std::vector<double> y, b, c, d, x;
};

TEST_F(HknModelSet, MatchesTheHistoricalTablesBitForBit) {
    const HistoricalTables historical(*reference);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lnx(std::log(1e-9), 0.0), lnQ(0.0, std::log(1e4));
    for (int m : {0, 1, 2}) {
        select(1, m);
        for (int n = 0; n < 600; ++n) {
            const double x = std::min(1.0, std::max(1e-9, std::exp(lnx(rng))));
            const double Q = std::min(1e4, std::max(1.0, std::exp(lnQ(rng))));
            ASSERT_EQ(xf(1, x, Q), historical.evolve(m, x, Q)) << "member " << m << " x " << x
                                                               << " Q " << Q;
        }
        for (double x : {1e-9, 1.0, 0.1, 0.975})
            for (double Q : {1.0, 1e4, 1.2})
                ASSERT_EQ(xf(1, x, Q), historical.evolve(m, x, Q)) << "x " << x << " Q " << Q;
    }
}

// The splines reproduce a cubic in x; the blend is linear in ln Q^2. So values
// p(x) (1 + 0.05 ln Q^2) come back between the nodes up to the rounding of the
// file's seven digits.
double known(int m, int l, double x, double lnq2) {
    const double p = (1.0 - x) * (2.0 + 3.0 * x - 1.5 * x * x);
    return (1.0 + 0.3 * l + 0.1 * m) * p * (1.0 + 0.05 * lnq2);
}

TEST(HknInterpolation, IsTheSplineInXAndLinearInLnQ2) {
    testing::TempDir dir;
    const std::string path = write_hkn_file(dir, "known.hkn", 1, [](int m, int l, int k, int j) {
        return known(m, l, x_nodes()[static_cast<std::size_t>(k)],
                     std::log(q2_nodes()[static_cast<std::size_t>(j)]));
    });
    load(2, path);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> lnx(std::log(1e-9), 0.0), lnQ(0.0, std::log(1e4));
    for (int m : {0, 1}) {
        select(2, m);
        for (int n = 0; n < 300; ++n) {
            const double x = std::exp(lnx(rng)), Q = std::exp(lnQ(rng));
            const Densities f = xf(2, x, Q);
            const int flavour_of[7] = {0, 1, 2, -1, -2, 3, 4};
            for (int l = 0; l < 7; ++l) {
                const double want = known(m, l, x, std::log(Q * Q));
                EXPECT_NEAR(at(f, flavour_of[l]), want, 3e-6 * std::fabs(want) + 1e-12)
                    << "member " << m << " density " << l << " x " << x << " Q " << Q;
            }
        }
    }
}

TEST_F(HknModelSet, AssemblesTheThirteenDensities) {
    select(1, 1);
    const Densities f = xf(1, 0.02, 30.0);
    for (int q : {5, 6}) {
        EXPECT_EQ(at(f, q), 0.0);
        EXPECT_EQ(at(f, -q), 0.0);
    }
    EXPECT_EQ(at(f, 3), at(f, -3));
    EXPECT_EQ(at(f, 4), at(f, -4));
    EXPECT_GT(at(f, 4), 0.0);
    EXPECT_NE(at(f, 1), at(f, -1));
    EXPECT_NE(at(f, 2), at(f, -2));
}

// The member evaluated is the one the core records; hknpdf itself changes nothing.
TEST_F(HknModelSet, EvaluatesTheMemberTheCoreRecords) {
    const int k = 70;  // and Q = 10: Q^2 node 13
    select(1, 2);
    const Densities two = xf(1, x_nodes()[k], 10.0);
    EXPECT_EQ(two, stored(2, k, 12));
    std::int32_t other = 1;
    hknpdf(&other);
    EXPECT_EQ(xf(1, x_nodes()[k], 10.0), two);
    select(1, 1);
    EXPECT_EQ(xf(1, x_nodes()[k], 10.0), stored(1, k, 12));
}

struct RangeCase {
    const char* what;
    double x, Q;
    const char* message;
};

class HknRangeStops : public HknModelSet, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(HknRangeStops, PrintTheirLineAndStop) {
    const RangeCase& c = GetParam();
    xf(1, 0.1, 10.0);  // slot 1 current
    double x = c.x, Q = c.Q, f[13];
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(hknevolve(&x, &Q, f), frame::Stopped);
    EXPECT_EQ(out.text(), std::string(c.message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HknRangeStops,
    ::testing::Values(
        RangeCase{"x below", 1e-10, 10.0, " FF WARNING: OUT OF RANGE --> X =   1.000E-10"},
        RangeCase{"x first, Q2 also out", 1e-10, 0.9, " FF WARNING: OUT OF RANGE --> X =   1.000E-10"},
        RangeCase{"x above one", 1.5, 10.0, " FF WARNING: OUT OF RANGE --> X =   1.500E+00"},
        RangeCase{"x just above one", std::nextafter(1.0, 2.0), 10.0,
                  " FF WARNING: OUT OF RANGE --> X =   1.000E+00"},
        RangeCase{"x infinite", std::numeric_limits<double>::infinity(), 10.0,
                  " FF WARNING: OUT OF RANGE --> X =    Infinity"},
        RangeCase{"Q2 below", 0.1, 0.9, " FF WARNING: OUT OF RANGE --> Q2 =   8.100E-01"},
        RangeCase{"Q2 above", 0.1, 2e4, " FF WARNING: OUT OF RANGE --> Q2 =   4.000E+08"},
        RangeCase{"Q2 zero", 0.1, 0.0, " FF WARNING: OUT OF RANGE --> Q2 =   0.000E+00"}),
    testing::CaseName{});

TEST_F(HknModelSet, AcceptsTheBoundsThemselves) {
    for (double x : {1e-9, 1.0})
        for (double Q : {1.0, 1e4}) {
            const Densities f = xf(1, x, Q);
            for (double v : f) EXPECT_TRUE(std::isfinite(v)) << "x " << x << " Q " << Q;
        }
}

TEST(HknRangeStopDeathTest, EndsWithStatusOne) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "stop.hkn", 0);
    load(1, path);
    KELVOR_EXPECT_STOP(xf(1, 0.1, 0.9), "FF WARNING: OUT OF RANGE --> Q2 =   8.100E-01");
    KELVOR_EXPECT_STOP(xf(1, 1e-10, 10.0), "FF WARNING: OUT OF RANGE --> X =   1.000E-10");
}

TEST_F(HknModelSet, GivesNaNForNaNAndTakesQSquared) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [x, Q] : {std::pair{nan, 10.0}, std::pair{0.1, nan}, std::pair{nan, nan}})
        for (double v : xf(1, x, Q)) EXPECT_TRUE(std::isnan(v)) << "x " << x << " Q " << Q;
    EXPECT_EQ(xf(1, 0.01, -10.0), xf(1, 0.01, 10.0));
}

// The core never asks for a member the set lacks; a direct call that does is
// stopped rather than read past the slot's table.
TEST_F(HknModelSet, StopsOnAMemberTheSlotsSetDoesNotHold) {
    xf(1, 0.1, 10.0);  // slot 1 current
    std::int32_t slot = 1, member = 3;
    setnmem(&slot, &member);
    double x = 0.1, Q = 10.0, f[13];
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(hknevolve(&x, &Q, f), frame::Stopped);
    EXPECT_EQ(out.text(), " hknevolve: slot 1 holds no HKN member 3\n");
}

}  // namespace
}  // namespace kelvor::hkntest
