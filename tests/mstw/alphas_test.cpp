// The alpha_s evolution against a fine-step solution of the same truncated
// equation, its thresholds and placeholder masses, and its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "kelvor/kelvor.h"
#include "kelvor/mstw.h"
#include "tests/mstw/mstw_sets.hpp"

namespace kelvor::testing {
namespace {

constexpr double four_pi = 4 * std::numbers::pi;
constexpr double zeta2 = std::numbers::pi * std::numbers::pi / 6, zeta3 = 1.2020569031595942;

// The renormalisation-group equation da/dln(mu^2) = -a^2 (b0 + b1 a + ...),
// truncated at the order, solved with many small steps, with the matching
// a -> a + sum a^(k+1) c(k, 0) at each threshold (mu_r = mu_f).
struct FineSolution {
    int order;
    double mc2, mb2, as0;  // input alpha_s at 1 GeV

    static double beta(int k, int nf) {
        const double n = nf;
        switch (k) {
            case 0: return 11 - 2.0 / 3 * n;
            case 1: return 102 - 38.0 / 3 * n;
            case 2: return 2857.0 / 2 - 5033.0 / 18 * n + 325.0 / 54 * n * n;
            default: return 29243.0 - 6946.3 * n + 405.089 * n * n + 1.49931 * n * n * n;
        }
    }
    double run(double a, double from, double to, int nf) const {
        auto F = [&](double v) {
            double s = 0, p = 1;
            for (int k = 0; k <= order; ++k, p *= v) s += beta(k, nf) * p;
            return -v * v * s;
        };
        if (order == 0) return a / (1 + beta(0, nf) * a * std::log(to / from));
        const int steps = 4000;
        const double h = std::log(to / from) / steps;
        for (int i = 0; i < steps; ++i) {
            const double k1 = h * F(a), k2 = h * F(a + k1 / 2), k3 = h * F(a + k2 / 2), k4 = h * F(a + k3);
            a += (k1 + 2 * k2 + 2 * k3 + k4) / 6;
        }
        return a;
    }
    double match(double a, int nf) const {
        const double c3 = 80507.0 / 432 * zeta3 + 58933.0 / 1944 + 128.0 / 3 * zeta2 * (1 + std::log(2.0) / 3) -
                          64.0 / 9 * (zeta2 + 2479.0 / 3456) * nf;
        const double c[4] = {0, 0, 14.0 / 3, c3};
        double r = a;
        for (int k = 1; k <= order; ++k) r += std::pow(a, k + 1) * c[k];
        return r;
    }
    double alphas(double Q) const {
        const double q2 = Q * Q;
        double a = as0 / four_pi, at = 1.0;
        int nf = 3;
        for (double threshold : {mc2, mb2}) {
            if (!(q2 > threshold)) break;
            a = match(run(a, at, threshold, nf), nf);
            at = threshold;
            ++nf;
        }
        return run(a, at, q2, nf) * four_pi;
    }
};

class AlphasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() { delete dir_; }
    static TempDir* dir_;  // not a static object: a death test's exit must not remove it
};
TempDir* AlphasTest::dir_ = nullptr;

class AlphasOrders : public AlphasTest, public ::testing::WithParamInterface<int> {};

TEST_P(AlphasOrders, FollowsTheFineStepSolutionOfTheTruncatedEquation) {
    const int order = GetParam();
    MstwSetRecipe recipe{.mcharm = 1.4, .mbottom = 4.75, .order = order, .alphas_q0 = 0.5};
    load_set(1, write_mstw_set(*dir_, "order" + std::to_string(order), recipe));
    const FineSolution fine{order, 1.4 * 1.4, 4.75 * 4.75, 0.5};
    // the closed form at order 0; otherwise 20 Runge-Kutta steps per stretch,
    // whose error grows with the length of the last stretch
    for (double Q : {0.8, 1.0, 1.2, 1.4, std::nextafter(1.4, 2.0), 2.0, 4.75,
                     std::nextafter(4.75, 5.0), 10.0, 91.1876, 1e3, 1e5, 1e9}) {
        const double tolerance = order == 0 ? 1e-13 : Q <= 1e3 ? 2e-7 : 2e-5;
        EXPECT_NEAR(alphas(1, Q), fine.alphas(Q), tolerance * fine.alphas(Q)) << "Q = " << Q;
    }
    EXPECT_NEAR(alphas(1, 1.0), 0.5, 1e-15);
    double previous = alphas(1, 0.9);
    for (double Q = 1.0; Q < 1e4; Q *= 1.3) {
        const double a = alphas(1, Q);
        EXPECT_LT(a, previous) << "Q = " << Q;
        previous = a;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, AlphasOrders, ::testing::Values(0, 1, 2, 3));

// An order below 0 passes the checks (only one above 3 stops) and neither
// evolves nor matches: alpha_s keeps its input value at every scale.
TEST_F(AlphasTest, KeepsTheInputValueAtAnOrderBelowZero) {
    MstwSetRecipe recipe{.mcharm = 1.4, .mbottom = 4.75, .order = -1, .alphas_q0 = 0.5};
    load_set(1, write_mstw_set(*dir_, "order_minus_1", recipe));
    for (double Q : {0.5, 1.0, 1.4, 3.0, 91.1876, 1e6})
        EXPECT_NEAR(alphas(1, Q), 0.5, 1e-15) << "Q = " << Q;
}

// The matching across a threshold, a + sum over k <= order of a^(k+1) times
// sum over m <= k of cmc(k, m) l^m, with the coefficients written as fractions.
// The log terms enter only when mu_r differs from mu_f, never through pdf.
TEST(ThresholdMatching, AddsTheTermsOfEachOrderWithTheirLogarithms) {
    const double ln2 = std::log(2.0);
    for (int32_t order = 0; order <= 3; ++order) {
        double fr2 = 1, r0 = 1, as0 = 0.3, mc = 1.4, mb = 4.75, mt = 175;
        mstwinitalphasr0(&order, &fr2, &r0, &as0, &mc, &mb, &mt);
        for (int32_t nf = 3; nf <= 5; ++nf)
            for (double l : {0.0, 0.7, -1.3}) {
                const double c[4][4] = {
                    {0, 0, 0, 0},
                    {0, 2.0 / 3, 0, 0},
                    {14.0 / 3, 38.0 / 3, 4.0 / 9, 0},
                    {80507.0 / 432 * zeta3 + 58933.0 / 1944 + 128.0 / 3 * zeta2 * (1 + ln2 / 3) -
                         64.0 / 9 * (zeta2 + 2479.0 / 3456) * nf,
                     8941.0 / 27 - 409.0 / 27 * nf, 511.0 / 9, 8.0 / 27}};
                double a = 0.2, want = a;  // large, so that every term shows
                for (int k = 1; k <= order; ++k) {
                    double sum = 0;
                    for (int m = 0; m <= k; ++m) sum += c[k][m] * std::pow(l, m);
                    want += std::pow(a, k + 1) * sum;
                }
                EXPECT_NEAR(asnf1(&a, &l, &nf), want, 1e-14 * std::fabs(want))
                    << "order " << order << ", nf " << nf << ", l " << l;
            }
    }
}

TEST_F(AlphasTest, CountsAFlavourOnlyAboveItsThreshold) {
    // at order 2 the matching at a threshold is a step of 14/3 a^3
    MstwSetRecipe recipe{.mcharm = 1.4, .mbottom = 4.75, .order = 2, .alphas_q0 = 0.5};
    load_set(1, write_mstw_set(*dir_, "strict", recipe));
    const double at_mass = alphas(1, 1.4), above = alphas(1, std::nextafter(1.4, 2.0));
    const double a = at_mass / four_pi;
    EXPECT_NEAR(above - at_mass, four_pi * 14.0 / 3 * a * a * a, 1e-6 * at_mass);
}

TEST(BetaFunction, HoldsTheCoefficientsWithBeta2AndBeta3InSinglePrecision) {
    int32_t order = 1;
    double fr2 = 1, r0 = 1, as0 = 0.3, mc = 1.4, mb = 4.75, mt = 175;
    mstwinitalphasr0(&order, &fr2, &r0, &as0, &mc, &mb, &mt);
    for (int nf = 3; nf <= 6; ++nf) {
        const int i = nf - 3;
        EXPECT_NEAR(betacom.beta0[i], FineSolution::beta(0, nf), 1e-14);
        EXPECT_NEAR(betacom.beta1[i], FineSolution::beta(1, nf), 1e-13);
        EXPECT_NEAR(betacom.beta2[i], FineSolution::beta(2, nf), 1e-3);
        EXPECT_NEAR(betacom.beta3[i], FineSolution::beta(3, nf), 1e-2);
        EXPECT_EQ(double(float(betacom.beta2[i])), betacom.beta2[i]);
        EXPECT_EQ(double(float(betacom.beta3[i])), betacom.beta3[i]);
    }
}

// A member with fewer active flavours keeps the heavier ones at placeholder
// masses; a scale above them moves them above it before evaluating.
struct Placeholder {
    int max_flavours;
    double Q;
    double mc, mb, mt;  // the masses alpha_s then holds
};

class PlaceholderMasses : public ::testing::TestWithParam<Placeholder> {};

TEST_P(PlaceholderMasses, MoveAboveTheScale) {
    const Placeholder& p = GetParam();
    TempDir dir;
    MstwSetRecipe recipe{.mcharm = 1.4, .mbottom = 4.75, .order = 1, .max_flavours = p.max_flavours,
                     .alphas_q0 = 0.5};
    load_set(1, write_mstw_set(dir, "placeholder", recipe));
    const double below = alphas(1, 1e3);
    // the backend's alfa leaves the state blocks with the preparation it
    // answered from; the slot interface answers the same
    double a = 0.0, q = p.Q;
    mstwalfa(&a, &q);
    EXPECT_EQ(alphas(1, p.Q), a);
    EXPECT_DOUBLE_EQ(std::sqrt(asfthr.m2c), p.mc);
    EXPECT_DOUBLE_EQ(std::sqrt(asfthr.m2b), p.mb);
    EXPECT_DOUBLE_EQ(std::sqrt(asfthr.m2t), p.mt);
    EXPECT_EQ(masses_ZEP.top[0], 1e10);  // published at selection, not moved
    EXPECT_LT(a, below);
    // the flavour number stays at the member's maximum (20 steps from 1 GeV to
    // 1e10 GeV are coarse: the 3-flavour value to 1 per cent, far from 5 flavours)
    if (p.max_flavours == 3) {
        const FineSolution three{1, 1e300, 1e300, 0.5}, five{1, 1.96, 22.5625, 0.5};
        EXPECT_NEAR(a, three.alphas(p.Q), 1e-2 * a);
        EXPECT_GT(std::fabs(a - five.alphas(p.Q)), 5e-2 * a);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flavours, PlaceholderMasses,
    ::testing::Values(Placeholder{3, 1e10, 2e10, 2.25e10, 2.5e10},
                      Placeholder{4, 1e10, 1.4, 2e10, 2e10 / 0.9},
                      Placeholder{5, 2e10, 1.4, 4.75, 4e10}));

TEST(AlphasStops, RefuseAnInputAlphasOutOfRangeAtSelection) {
    TempDir dir;
    for (double as0 : {0.019, 2.1}) {
        MstwSetRecipe recipe{.alphas_q0 = as0};
        const std::string path = write_mstw_set(dir, "range", recipe);
        EXPECT_EXIT({ messages_to_stderr(); load_set(1, path); }, ::testing::ExitedWithCode(1),
                    "alpha_s out of range. STOP\n");
    }
}

struct BadInput {
    int32_t order;
    double fr2, r0, as0, mc, mb, mt;
    const char* message;
};

class AlphasInputStops : public ::testing::TestWithParam<BadInput> {};

TEST_P(AlphasInputStops, PrintTheirMessage) {
    BadInput in = GetParam();
    EXPECT_EXIT({
                    messages_to_stderr();
                    mstwinitalphasr0(&in.order, &in.fr2, &in.r0, &in.as0, &in.mc, &in.mb, &in.mt);
                },
                ::testing::ExitedWithCode(1), in.message);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, AlphasInputStops,
    ::testing::Values(BadInput{4, 1, 1, 0.3, 1.4, 4.75, 175, "Specified order in a_s too high. STOP\n"},
                      BadInput{1, 4.01, 0.5, 0.3, 1.4, 4.75, 175, "Too low mu_r for VFNS evolution. STOP\n"},
                      BadInput{1, 1, 1.5, 0.3, 1.4, 4.75, 175, "Too high mu_0 for VFNS evolution. STOP\n"},
                      BadInput{1, 1, 1, 0.3, 5.0, 4.75, 175, "Wrong charm-bottom mass hierarchy. STOP\n"},
                      BadInput{1, 1, 1, 0.3, 1.4, 200, 175, "Wrong bottom-top mass hierarchy. STOP\n"},
                      // several faults at once: the first check in order speaks
                      BadInput{4, 5, 3, 3.0, 5.0, 4.75, 1, "Specified order in a_s too high. STOP\n"},
                      BadInput{1, 5, 3, 3.0, 5.0, 4.75, 1, "Too low mu_r for VFNS evolution. STOP\n"},
                      BadInput{1, 1, 3, 3.0, 2.0, 4.75, 1, "Too high mu_0 for VFNS evolution. STOP\n"},
                      BadInput{1, 1, 1, 3.0, 5.0, 4.75, 1, "alpha_s out of range. STOP\n"},
                      BadInput{1, 1, 1, 0.3, 5.0, 4.75, 1, "Wrong charm-bottom mass hierarchy. STOP\n"}));

// Above the charm mass the input is found by a root search at R0 = 1/sqrt(FR2).
TEST(AlphasRootSearch, ReproducesTheGivenValueAtTheGivenScale) {
    struct Case { double fr2, mur, asmur; };
    for (Case c : {Case{1.0, 2.0, 0.3}, Case{2.0, 1.0, 0.45}, Case{1.0, 91.1876, 0.118}}) {
        int32_t order = 2;
        double mc = 1.4, mb = 4.75, mt = 175;
        mstwinitalphas(&order, &c.fr2, &c.mur, &c.asmur, &mc, &mb, &mt);
        EXPECT_NEAR(mstwalphas(&c.mur), c.asmur, 1e-9) << "FR2 " << c.fr2 << ", mu_r " << c.mur;
    }
}

}  // namespace
}  // namespace kelvor::testing

namespace kelvor::testing {
namespace {

// A set written at each order answers the alpha_s(M_Z) its header states: the
// writer runs alpha_s down to Q0 at the order it writes.
class WrittenSetOrders : public ::testing::TestWithParam<int> {};

TEST_P(WrittenSetOrders, GiveBackTheirHeadersAlphasAtTheZMass) {
    TempDir dir;
    load_set(1, write_mstw_set(dir, "o" + std::to_string(GetParam()), {.order = GetParam()}));
    EXPECT_NEAR(alphas(1, 91.1876), 0.118, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Orders, WrittenSetOrders, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace kelvor::testing
