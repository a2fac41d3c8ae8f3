// The core's alpha_s services against closed forms, the exact implicit
// two-loop solution and a fine-step integration; thresholds, the flavour cap,
// the Lambda parametrisation, the four-point polynomial, and bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/alphas.hpp"
#include "kelvor/kelvor.h"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"

namespace {

using kelvor::core::RunStatus;
using ld = long double;

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double mz = 91.1876;

// The deviation is measured against b, so the reference value belongs in the second place and must
// not be zero. A NaN on either side makes the result NaN, which fails every EXPECT_LT built on it.
double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Running towards a larger coupling amplifies relative errors of the start
// (and rounding) by about alpha/alpha_0; tolerances grow with it.
double amplified(double tolerance, double alphas, double alphas0) {
    // The max keeps the tolerance from shrinking when the coupling falls along the run. A run from
    // 0.05 to 5 loosens it a hundredfold, from 1e-14 to 1e-12.
    return tolerance * std::max(1.0, alphas / alphas0);
}

// ---- Independent references ------------------------------------------------

struct Coeffs {
    // Beta function coefficients for a = alpha_s/(4 pi), in the convention da/d ln mu^2 = -(b0 +
    // b1 a + b2 a^2) a^2. Code that works in alpha_s itself has to convert by 4 pi on the way in
    // and out.
    ld b0, b1, b2;
};
Coeffs coeffs(int nf, int loops) {
    const ld n = nf;
    Coeffs c{11.0L - 2.0L * n / 3.0L, 102.0L - 38.0L * n / 3.0L,
             2857.0L / 2.0L - 5033.0L * n / 18.0L + 325.0L * n * n / 54.0L};
    // Coefficients beyond the requested order are zeroed, so the callers can use one three-loop
    // formula for all orders. With five flavours and two loops this leaves b0 = 23/3, b1 = 116/3
    // and b2 = 0.
    if (loops < 3) c.b2 = 0;
    if (loops < 2) c.b1 = 0;
    return c;
}

double lo_closed(double as0, double q2_0, double q2, int nf) {
    // At one loop 1/alpha_s is linear in ln Q^2, which gives this form directly. The denominator
    // reaches zero at the Landau pole, so the result means something only for scales above it.
    return as0 / (1.0 + as0 * (11.0 - 2.0 * nf / 3.0) / (4.0 * pi) * std::log(q2 / q2_0));
}

// The exact two-loop solution: (u - u0)/b0 - b1/b0^2 ln((b0 u + b1)/(b0 u0 + b1)) = ln(q2/q2_0),
// u = 4 pi / alpha_s, solved by bisection.
double nlo_implicit(double as0, double q2_0, double q2, int nf) {
    const Coeffs c = coeffs(nf, 2);
    const ld u0 = 4 * std::numbers::pi_v<ld> / as0;
    // The logarithms are taken separately in long double, so the quotient of the two scales is
    // never rounded to double first. This matters for the table row whose scales differ by one
    // part in a million.
    const ld dt = std::log(static_cast<ld>(q2)) - std::log(static_cast<ld>(q2_0));
    // The derivative of g is u/(b0 u + b1), positive for positive u with the flavour numbers used
    // here. So g rises steadily and has a single root, which is what lets the bisection below go
    // by the sign alone.
    auto g = [&](ld u) {
        return (u - u0) / c.b0 - c.b1 / (c.b0 * c.b0) * std::log((c.b0 * u + c.b1) / (c.b0 * u0 + c.b1)) -
               dt;
    };
    // The lower end stands for an enormous coupling, the upper end for one weaker than the run can
    // reach: u grows per unit of ln Q^2 by b0 + b1/u, which stays below 20 for the starting
    // couplings in the tables. A larger starting coupling would need this bound checked again.
    ld lo = 1e-3L, hi = u0 + 20.0L * std::fabs(dt) + 10.0L;
    // A fixed count of halvings replaces a convergence test. Two hundred of them shrink the
    // bracket far below long double resolution, so the later passes change nothing.
    for (int i = 0; i < 200; ++i) {
        const ld mid = 0.5L * (lo + hi);
        (g(mid) < 0 ? lo : hi) = mid;
    }
    return static_cast<double>(4 * std::numbers::pi_v<ld> / (0.5L * (lo + hi)));
}

// Classical fourth-order Runge-Kutta in a = alpha_s/(4 pi) against ln mu^2.
ld rk4(ld alphas, ld t0, ld t1, int loops, int nf, int steps = 20000) {
    const Coeffs c = coeffs(nf, loops);
    auto f = [&](ld a) { return -(c.b0 + (c.b1 + c.b2 * a) * a) * a * a; };
    // The step is negative when t1 lies below t0, so the same loop integrates downwards too. Equal
    // ends give a zero step and hand back the starting coupling, up to the rounding of the
    // conversions.
    const ld h = (t1 - t0) / steps;
    ld a = alphas / (4 * std::numbers::pi_v<ld>);
    for (int i = 0; i < steps; ++i) {
        const ld k1 = f(a), k2 = f(a + h / 2 * k1), k3 = f(a + h / 2 * k2), k4 = f(a + h * k3);
        a += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    return a * 4 * std::numbers::pi_v<ld>;
}

// The variable-flavour reference: fine-step segments between the thresholds,
// continuity at one and two loops, pole-mass decoupling at three.
double vfns_reference(double as0, double q0, double q, int loops, std::array<double, 3> m,
                      int cap = 6) {
    // The masses come in by value, so sorting them leaves the caller's array alone. Both walks
    // below rely on the ascending order.
    std::sort(m.begin(), m.end());
    auto nf_at = [&](double mu) {
        // A quark counts as active at its own mass, because the comparison is <=. With masses
        // 1.43, 4.3 and 175, mu = 4.3 gives 3 + 2 = 5 flavours, and a cap of 4 reduces that to 4.
        return std::min(cap, 3 + static_cast<int>(std::count_if(m.begin(), m.end(),
                                                                [mu](double x) { return x <= mu; })));
    };
    auto down = [&](ld a) { return loops < 3 ? a : a * (1 - 7.0L / 24 * (a / pi) * (a / pi)); };
    auto up = [&](ld a) {
        // Solves h (1 - 7/24 (h/pi)^2) = a by repeated substitution, the inverse of the step in
        // down. For a = 0.3 it settles near 0.3008. Below three loops the iterated value is
        // dropped and a passes through unchanged.
        ld h = a;
        for (int i = 0; i < 200; ++i) h = a / (1 - 7.0L / 24 * (h / pi) * (h / pi));
        return loops < 3 ? a : h;
    };
    ld a = as0, mu = q0;
    int nf = nf_at(q0);
    if (q > q0) {
        // Going up, a threshold equal to the start is skipped, since nf_at(q0) has already counted
        // it, while one equal to the target is crossed. This is the same "active at its own mass"
        // rule as in nf_at.
        for (double mi : m)
            if (mi > mu && mi <= q) {
                a = rk4(a, 2 * std::log(mu), 2 * std::log(static_cast<ld>(mi)), loops, nf);
                mu = mi;
                // Matching applies only if the flavour number really changes. Above the cap it
                // stays put, and the walk then just splits the integration at the mass without a
                // jump.
                if (nf_at(mi) != nf) a = up(a);
                nf = nf_at(mi);
            }
    } else {
        // Going down the conditions are mirrored: a threshold equal to the start is crossed,
        // because its quark was active there, and one equal to the target is not, because the
        // quark is still active at that scale.
        for (int i = 2; i >= 0; --i)
            if (m[i] <= mu && m[i] > q) {
                a = rk4(a, 2 * std::log(mu), 2 * std::log(static_cast<ld>(m[i])), loops, nf);
                mu = m[i];
                // nf_at(m[i]) would still include the quark being left behind, so the count is
                // taken one representable number below the mass.
                const int below = nf_at(std::nextafter(m[i], 0.0));
                if (below != nf) a = down(a);
                nf = below;
            }
    }
    // Covers the rest of the way from the last threshold to q, or the whole way if none was
    // crossed. If q is itself a threshold reached from below, this segment has zero length.
    return static_cast<double>(rk4(a, 2 * std::log(mu), 2 * std::log(static_cast<ld>(q)), loops, nf));
}

// d alpha_s / d ln mu^2 with nf flavours.
double slope(double alphas, int nf, int loops) {
    const Coeffs c = coeffs(nf, loops);
    const ld a = alphas / (4 * pi);
    // The bracket gives da/d ln mu^2 for a = alpha_s/(4 pi), and the factor 4 pi turns it back
    // into the slope of alpha_s.
    return static_cast<double>(-4 * pi * (c.b0 + (c.b1 + c.b2 * a) * a) * a * a);
}

// The flavour number whose beta function matches the numerical slope of g at q.
template <class G>
int flavours_from_slope(G g, double q, int loops) {
    // Scaling q by exp(h/4) moves ln Q^2 by h/2, so the two evaluations lie exactly h apart. The
    // point q must not sit on a threshold, or the difference would straddle two flavour numbers.
    const double h = 1e-4;  // in ln Q^2
    const double numeric = (g(q * std::exp(h / 4)) - g(q * std::exp(-h / 4))) / h;
    const double value = g(q);
    // One flavour more or less changes b0 by 2/3, roughly a tenth of its value, so a tolerance of
    // 1e-5 cannot confuse neighbours. If no flavour number fits, the result is -1, which matches
    // no expected value in the tests.
    for (int nf = 0; nf <= 6; ++nf)
        if (rel(numeric, slope(value, nf, loops)) < 1e-5) return nf;
    return -1;
}

// ---- The solver with a fixed number of flavours -----------------------------

TEST(BetaCoefficients, AreTheMSbarValues) {
    struct Case {
        int nf;
        double b0, b1, b2;
    };
    // The expected values are exact fractions from the same convention as Coeffs. For four
    // flavours, 11 - 8/3 = 25/3 and 102 - 152/3 = 154/3.
    for (const Case& c : {Case{3, 9.0, 64.0, 3863.0 / 6.0}, Case{4, 25.0 / 3.0, 154.0 / 3.0, 21943.0 / 54.0},
                          Case{5, 23.0 / 3.0, 116.0 / 3.0, 9769.0 / 54.0}, Case{6, 7.0, 26.0, -65.0 / 2.0}}) {
        const kelvor::core::Beta b = kelvor::core::beta_coefficients(c.nf);
        EXPECT_NEAR(b.b0, c.b0, 1e-13) << c.nf;
        EXPECT_NEAR(b.b1, c.b1, 1e-12) << c.nf;
        EXPECT_NEAR(b.b2, c.b2, 1e-11) << c.nf;
    }
}

// A run from coupling as0 at q2_0 to q2 with nf flavours held fixed. Both scales are squared.
struct FixedCase {
    double as0, q2_0, q2;
    int nf;
};
// The rows cover runs up and down, a very long run, zero flavours, and a last row whose scales
// nearly coincide, where a solver could lose the small step to rounding.
const std::vector<FixedCase> fixed_cases = {
    {0.118, mz * mz, 1.0, 5},      {0.118, mz * mz, 1e8, 5},  {0.118, mz * mz, 1e30, 5},
    {0.35, 2.0, 1e4, 3},           {0.2, 10.0, 1.5, 4},       {0.11, 3e4, 4e6, 6},
    {0.1, 1e4, 1e3, 0},            {0.5, 1.0, 0.6, 3},        {0.118, mz * mz, mz * mz * 1.000001, 5},
};

// The table plus two runs from a small coupling to alpha_s of about 5, close
// to the limit (the scale depends on the order): a coarse quadrature fails there.
std::vector<FixedCase> cases_for(int loops) {
    // One row per loop order, with the target for zero flavours first and for five flavours
    // second. At one loop with zero flavours, 1/alpha_s falls from 20 by 11/(4 pi) * 22.56 to
    // about 0.26, so alpha_s ends near 3.9.
    const double q2[3][2] = {{1.6e-10, 9e-15}, {2.1e-9, 8.5e-14}, {4e-9, 1.2e-13}};
    std::vector<FixedCase> cases = fixed_cases;
    cases.push_back({0.05, 1.0, q2[loops - 1][0], 0});
    cases.push_back({0.05, 1.0, q2[loops - 1][1], 5});
    return cases;
}

TEST(FixedFlavour, LeadingOrderIsTheClosedForm) {
    for (FixedCase c : cases_for(1)) {
        // The flag starts at -1, a value no check expects, so a call that left it unwritten would
        // fail the test.
        int32_t order = 1, flag = -1;
        // The target scale comes first and the starting scale second, both squared. Swapping them
        // would still give a plausible coupling, only for the run in the opposite direction.
        const double a = a0toa1(&c.q2, &c.q2_0, &c.as0, &order, &c.nf, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_LT(rel(a, lo_closed(c.as0, c.q2_0, c.q2, c.nf)), amplified(2e-15, a, c.as0))
            << c.q2 << " nf " << c.nf;
    }
}

TEST(FixedFlavour, NextToLeadingOrderIsTheExactImplicitSolution) {
    for (FixedCase c : cases_for(2)) {
        int32_t order = 2, flag = -1;
        const double a = a0toa1(&c.q2, &c.q2_0, &c.as0, &order, &c.nf, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_LT(rel(a, nlo_implicit(c.as0, c.q2_0, c.q2, c.nf)), amplified(1e-14, a, c.as0))
            << c.q2 << " nf " << c.nf;
    }
}

TEST(FixedFlavour, NnloAgreesWithFineStepIntegration) {
    for (FixedCase c : cases_for(3)) {
        int32_t order = 3, flag = -1;
        const double a = a0toa1(&c.q2, &c.q2_0, &c.as0, &order, &c.nf, &flag);
        EXPECT_EQ(flag, 0);
        // Ten times the default number of steps, because the added cases run into strong coupling,
        // where the slope changes quickly and the reference itself has to be better than the
        // tolerance.
        const double ref =
            static_cast<double>(rk4(c.as0, std::log(c.q2_0), std::log(c.q2), 3, c.nf, 200000));
        EXPECT_LT(rel(a, ref), amplified(1e-14, a, c.as0)) << c.q2 << " nf " << c.nf;
    }
}

TEST(FixedFlavour, UpThenDownReturnsTheStart) {
    for (int32_t order = 1; order <= 3; ++order)
        for (int32_t nf = 3; nf <= 6; ++nf) {
            double as0 = 0.3, q2_0 = 2.0, q2 = 1e7;
            int32_t flag = -1;
            double up = a0toa1(&q2, &q2_0, &as0, &order, &nf, &flag);
            ASSERT_EQ(flag, 0);
            const double back = a0toa1(&q2_0, &q2, &up, &order, &nf, &flag);
            ASSERT_EQ(flag, 0);
            EXPECT_LT(rel(back, as0), 1e-13) << order << " " << nf;
        }
}

TEST(FixedFlavour, DecreasesWithTheScale) {
    for (int32_t order = 1; order <= 3; ++order) {
        double as0 = 0.118, q2_0 = mz * mz, previous = inf;
        int32_t nf = 5, flag = -1;
        for (double q2 = 2.0; q2 < 1e12; q2 *= 1.7) {
            const double a = a0toa1(&q2, &q2_0, &as0, &order, &nf, &flag);
            ASSERT_EQ(flag, 0);
            EXPECT_LT(a, previous) << q2;
            previous = a;
        }
    }
}

TEST(FixedFlavour, BadInputsAndTheLandauPoleGiveNaNAndAFlag) {
    // Flag 2 marks arguments that are refused outright, flag 1 a valid start whose run finds no
    // finite coupling at the target. A start of 7.0 is refused, whereas 6.0 is accepted and then
    // diverges on the way from 1.0 down to 0.5.
    struct Case {
        double q2, q2_0, as0;
        int32_t order, nf, flag;
    };
    const double big = 1e300;
    for (Case c : {Case{0.0, 8315.0, 0.118, 2, 5, 2}, Case{-1.0, 8315.0, 0.118, 2, 5, 2},
                   Case{nan, 8315.0, 0.118, 2, 5, 2}, Case{inf, 8315.0, 0.118, 2, 5, 2},
                   Case{10.0, 0.0, 0.118, 2, 5, 2}, Case{10.0, nan, 0.118, 2, 5, 2},
                   Case{10.0, 8315.0, 0.0, 2, 5, 2}, Case{10.0, 8315.0, -0.1, 2, 5, 2},
                   Case{10.0, 8315.0, nan, 2, 5, 2}, Case{10.0, 8315.0, 7.0, 2, 5, 2},
                   Case{10.0, 8315.0, 0.118, 0, 5, 2}, Case{10.0, 8315.0, 0.118, 4, 5, 2},
                   Case{10.0, 8315.0, 0.118, 2, -1, 2}, Case{10.0, 8315.0, 0.118, 2, 7, 2},
                   // below the Landau pole of each order
                   Case{1e-3, 8315.0, 0.118, 1, 5, 1}, Case{1e-3, 8315.0, 0.118, 2, 5, 1},
                   Case{1e-3, 8315.0, 0.118, 3, 5, 1}, Case{1e-300, 8315.0, 0.118, 3, 6, 1},
                   Case{1e-300, 8315.0, 0.118, 2, 3, 1}, Case{0.5, 1.0, 6.0, 2, 3, 1}}) {
        int32_t flag = -1;
        const double a = a0toa1(&c.q2, &c.q2_0, &c.as0, &c.order, &c.nf, &flag);
        EXPECT_EQ(flag, c.flag) << c.q2 << " " << c.q2_0 << " " << c.as0 << " " << c.order << " " << c.nf;
        EXPECT_TRUE(std::isnan(a));
    }
    // Very far up is fine: the coupling only shrinks.
    for (int32_t order = 1; order <= 3; ++order) {
        // At one loop 1/alpha_s grows from 8.5 to about 388 here, so the coupling is near 0.0026,
        // well under the bound of 0.01.
        double q2 = big, q2_0 = 8315.0, as0 = 0.118;
        int32_t nf = 6, flag = -1;
        const double a = a0toa1(&q2, &q2_0, &as0, &order, &nf, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_GT(a, 0.0);
        EXPECT_LT(a, 0.01);
    }
}

TEST(FixedFlavour, RunsCloseToThePoleAsLongAsTheCouplingStaysBelowTheLimit) {
    // One-loop pole of alpha_s = 0.118 at MZ with five flavours, and a scale
    // where the coupling is about 4.
    const double b0 = 23.0 / 3.0;
    // The one-loop denominator 1 + alpha_0 b0 t/(4 pi) vanishes at this t = ln(Q^2/MZ^2), which is
    // about -13.9.
    const double t_pole = -4.0 * pi / (0.118 * b0);
    // Going only the fraction 1 - 0.118/4 = 0.9705 of the way to the pole leaves a denominator of
    // 0.0295, and 0.118/0.0295 = 4.
    const double q2 = mz * mz * std::exp(t_pole * (1.0 - 0.118 / 4.0));
    const kelvor::core::RunResult r = kelvor::core::run_fixed_flavour(0.118, mz * mz, q2, 1, 5);
    ASSERT_EQ(r.status, RunStatus::ok);
    EXPECT_LT(rel(r.alphas, 4.0), 1e-9);
    for (int loops = 2; loops <= 3; ++loops) {
        // the coupling that reaches 4.0 at q2 = 1 GeV^2, run up and back down
        const kelvor::core::RunResult up = kelvor::core::run_fixed_flavour(4.0, 1.0, 10.0, loops, 3);
        ASSERT_EQ(up.status, RunStatus::ok);
        const kelvor::core::RunResult back = kelvor::core::run_fixed_flavour(up.alphas, 10.0, 1.0, loops, 3);
        ASSERT_EQ(back.status, RunStatus::ok);
        EXPECT_LT(rel(back.alphas, 4.0), 1e-12) << loops;
    }
}

TEST(Matching, ThreeLoopDecouplingInvertsAndRefusesWhereItCannot) {
    // The largest value, 3.3, sits just below the maximum of the decoupling formula and maps to
    // about 2.238. The inverse is hardest there, because the curve is almost flat.
    for (double upper : {0.05, 0.2, 0.5, 1.0, 2.0, 3.3}) {
        const kelvor::core::RunResult down = kelvor::core::match_down(upper, 3);
        ASSERT_EQ(down.status, RunStatus::ok) << upper;
        const double r = upper / pi;
        EXPECT_LT(rel(down.alphas, upper * (1.0 - 7.0 / 24.0 * r * r)), 1e-15) << upper;
        const kelvor::core::RunResult up = kelvor::core::match_up(down.alphas, 3);
        ASSERT_EQ(up.status, RunStatus::ok) << upper;
        EXPECT_LT(rel(up.alphas, upper), 1e-14) << upper;
        for (int loops : {1, 2}) {
            EXPECT_EQ(kelvor::core::match_down(upper, loops).alphas, upper);
            EXPECT_EQ(kelvor::core::match_up(upper, loops).alphas, upper);
        }
    }
    // alpha (1 - 7/24 (alpha/pi)^2) peaks at alpha = pi sqrt(8/7) = 3.36 with value 2.24
    EXPECT_EQ(kelvor::core::match_down(3.4, 3).status, RunStatus::diverged);
    // 2.25 exceeds the largest value the downward step can produce, so no upper coupling belongs
    // to it. Likewise 3.4 above lies past the peak, where the inverse would land on the other
    // branch.
    EXPECT_EQ(kelvor::core::match_up(2.25, 3).status, RunStatus::diverged);
    EXPECT_EQ(kelvor::core::match_up(nan, 3).status, RunStatus::bad_input);
}

// ---- Thresholds and the current slot ----------------------------------------

const std::array<double, 3> masses = {1.43, 4.3, 175.0};

class SlotAlphas : public ::testing::Test {
protected:
    // The slots and the parameter blocks are process-wide, so whatever a test wrote would leak
    // into the next one. Clearing all of them here keeps the tests independent of their order.
    void TearDown() override {
        for (int n = 1; n <= kelvor::core::slot_count; ++n) {
            kelvor::core::slot(n, "alphas_test").loaded = false;
            kelvor::core::slot(n, "alphas_test").header = kelvor::core::SetHeader{};
        }
        kelvor::core::set_current_slot(1);
        masstbl = {};
        qcdtable = {};
        nnpdf10evflags = {};
        nnpdf10vfns = {};
    }
    // Makes slot n current with the given reference and alpha_s order (0..2).
    static void use_slot(int n, double alphas, double q, int order, std::array<double, 3> m = masses) {
        // The header is filled in directly, with no set file involved. The slot also becomes the
        // current one, so after several calls the last one decides which slot alphamrs reads.
        kelvor::core::Slot& s = kelvor::core::slot(n, "alphas_test");
        s.loaded = true;
        s.header.alphas_ref = alphas;
        s.header.alphas_ref_q = q;
        s.header.order_alphas = order;
        s.header.charm_mass = m[0];
        s.header.bottom_mass = m[1];
        s.header.top_mass = m[2];
        kelvor::core::set_current_slot(n);
    }
    // Takes its arguments by value, because alphamrs wants addresses. The result starts at -1, so
    // a call that wrote nothing would show up as an impossible coupling rather than pass for a
    // NaN.
    static double mrs(int32_t nflav, double q) {
        double a = -1.0;
        alphamrs(&nflav, &a, &q);
        return a;
    }
};

TEST_F(SlotAlphas, AlphamrsMatchesTheChainedFineStepReference) {
    struct Case {
        double as0, q0;
    };
    // The starts lie between bottom and top, below charm, exactly on the bottom mass and above the
    // top, so the chains cross thresholds in both directions and begin on one.
    for (Case ref : {Case{0.118, mz}, Case{0.33, 1.2}, Case{0.2, 4.3}, Case{0.105, 400.0}})
        for (int order = 0; order <= 2; ++order) {
            use_slot(2, ref.as0, ref.q0, order);
            for (double q : {0.9, 1.2, 1.43, 2.0, 4.3, 4.4, 10.0, mz, 174.0, 175.0, 1e3, 1e5}) {
                // The header counts alpha_s orders from 0, the reference counts loops from 1,
                // hence order + 1.
                const double expected = vfns_reference(ref.as0, ref.q0, q, order + 1, masses);
                EXPECT_LT(rel(mrs(6, q), expected), 1e-12)
                    << "ref " << ref.q0 << " order " << order << " Q " << q;
            }
        }
}

TEST_F(SlotAlphas, ThresholdsAreContinuousAtLoAndNloAndDecoupleAtNnlo) {
    for (double q0 : {mz, 1.0})  // crossing downwards, then upwards
        for (int order = 0; order <= 2; ++order) {
            use_slot(1, q0 == mz ? 0.118 : 0.4, q0, order);
            for (double m : masses) {
                // At m itself the quark is active, and one representable number below it is not.
                // The running between the two points is negligible, so any difference is the
                // matching step alone.
                const double above = mrs(6, m), below = mrs(6, std::nextafter(m, 0.0));
                const double r = above / pi;
                const double expected = order < 2 ? above : above * (1.0 - 7.0 / 24.0 * r * r);
                EXPECT_LT(rel(below, expected), 1e-13) << "order " << order << " m " << m;
            }
        }
}

TEST_F(SlotAlphas, SlopesShowTheActiveFlavoursAndTheCap) {
    struct Case {
        int32_t nflav;
        double q;
        int nf;
    };
    for (int order = 0; order <= 2; ++order) {
        use_slot(1, 0.118, mz, order);
        // Each case pairs a cap and a scale with the flavour number expected there. At Q = 400 all
        // three masses are passed, yet a cap of 4 must still give 4, while at Q = 1.2 the same cap
        // has no effect and 3 remain.
        for (Case c : {Case{6, 1.2, 3}, Case{6, 2.0, 4}, Case{6, 10.0, 5}, Case{6, 400.0, 6},
                       Case{5, 400.0, 5}, Case{5, 10.0, 5}, Case{4, 400.0, 4}, Case{4, 10.0, 4},
                       Case{4, 1.2, 3}, Case{3, 400.0, 3}, Case{3, 2.0, 3}}) {
            const int nf = flavours_from_slope([&](double q) { return mrs(c.nflav, q); }, c.q, order + 1);
            EXPECT_EQ(nf, c.nf) << "order " << order << " nflav " << c.nflav << " Q " << c.q;
        }
    }
}

TEST_F(SlotAlphas, TheCapIsClampedToThreeToSix) {
    use_slot(1, 0.118, mz, 1);
    for (double q : {1.0, 3.0, 50.0, 500.0}) {
        for (int32_t low : {-5, 0, 1, 2}) {
            // Exact equality is intended: a clamped cap has to lead to the very same computation,
            // not just a close one.
            EXPECT_EQ(mrs(low, q), mrs(3, q)) << low << " " << q;
        }
        for (int32_t high : {7, 100}) {
            EXPECT_EQ(mrs(high, q), mrs(6, q)) << high << " " << q;
        }
        // three active flavours everywhere is the fixed-flavour running
        const kelvor::core::RunResult fixed = kelvor::core::run_fixed_flavour(0.118, mz * mz, q * q, 2, 3);
        EXPECT_LT(rel(mrs(3, q), fixed.alphas), 1e-13) << q;
    }
}

TEST_F(SlotAlphas, DecreasesWithQ) {
    // At NNLO the pole-mass decoupling makes the coupling jump up a little
    // when a threshold is crossed upwards, so only the regions between count.
    for (int order = 0; order <= 2; ++order) {
        use_slot(1, 0.118, mz, order);
        double previous = inf, q_previous = 0.0;
        for (double q = 0.8; q < 1e5; q *= 1.05) {
            const double a = mrs(6, q);
            // True if a mass lies in the half-open interval from the previous scale to this one,
            // matching the rule that a quark is active at its own mass.
            const bool crossed = std::any_of(masses.begin(), masses.end(),
                                             [&](double m) { return q_previous < m && m <= q; });
            if (order < 2 || !crossed) {
                EXPECT_LT(a, previous) << order << " " << q;
            }
            previous = a;
            q_previous = q;
        }
    }
}

TEST_F(SlotAlphas, AlphamrsReadsTheCurrentSlotAndRefusesBadState) {
    use_slot(1, 0.118, mz, 1);
    use_slot(3, 0.125, mz, 1);
    // At the reference scale itself the coupling must come back unchanged to the last bit. The two
    // slots differ only in that value, so it also tells which slot was read.
    EXPECT_EQ(mrs(5, mz), 0.125);
    kelvor::core::set_current_slot(1);
    EXPECT_EQ(mrs(5, mz), 0.118);
    for (double q : {0.0, -2.0, nan, inf}) {
        EXPECT_TRUE(std::isnan(mrs(5, q))) << q;
    }

    use_slot(1, 0.118, mz, 3);  // no such alpha_s order
    EXPECT_TRUE(std::isnan(mrs(5, 10.0)));
    use_slot(1, 0.118, mz, 1, {1.4, nan, 175.0});
    EXPECT_TRUE(std::isnan(mrs(5, 10.0)));
    use_slot(1, 0.0, mz, 1);
    EXPECT_TRUE(std::isnan(mrs(5, 10.0)));
    use_slot(1, 0.118, mz, 1);
    EXPECT_TRUE(std::isnan(mrs(5, 0.05)));  // beyond the Landau pole
    // The header of slot 2 is not enough: a current slot that is not marked loaded has to give
    // NaN.
    kelvor::core::slot(2, "alphas_test").loaded = false;
    kelvor::core::set_current_slot(2);
    EXPECT_TRUE(std::isnan(mrs(5, 10.0)));
}

TEST_F(SlotAlphas, MassesInAnyOrderAreTheSameThresholds) {
    use_slot(1, 0.118, mz, 2);
    const double sorted = mrs(6, 1.0);
    use_slot(1, 0.118, mz, 2, {175.0, 1.43, 4.3});
    EXPECT_EQ(mrs(6, 1.0), sorted);
}

// ---- The NNPDF parameter blocks ---------------------------------------------

TEST_F(SlotAlphas, AlphannpdfRunsFromTheParameterBlocks) {
    for (int32_t order = 0; order <= 2; ++order) {
        nnpdf10evflags = {{order, 0, 1, 1}};
        // The block holds squared masses, then the coupling, then the squared reference scale,
        // whereas the slot header filled next takes the same quantities unsquared.
        nnpdf10vfns = {{1.5 * 1.5, 4.5 * 4.5, 175.0 * 175.0, 0.119, mz * mz}};
        use_slot(2, 0.119, mz, order, {1.5, 4.5, 175.0});
        for (double q : {1.2, 2.0, 10.0, mz, 1e3}) {
            double qq = q;
            EXPECT_LT(rel(alphannpdf(&qq), mrs(6, q)), 1e-14) << order << " " << q;
        }
    }
    double q = 10.0;
    nnpdf10evflags = {{3, 0, 1, 1}};
    EXPECT_TRUE(std::isnan(alphannpdf(&q)));
    // Order 0 is valid by itself, so the NaN expected here has to come from the zeroed nnpdf10vfns
    // block.
    nnpdf10evflags = {};
    nnpdf10vfns = {};  // no NNPDF set initialised
    EXPECT_TRUE(std::isnan(alphannpdf(&q)));
}

// ---- The Lambda parametrisation (ctqxalpi) ---------------------------------

void set_cteq(int slot, double lambda, int nfl, int order, std::array<double, 3> m = {1.3, 4.5, 174.0}) {
    // Slots count from 1, the block arrays from 0. The order stored below is the number of loops,
    // 1 to 3, unlike the order in the slot header, which starts at 0.
    const auto s = static_cast<std::size_t>(slot - 1);
    qcdtable.qcdlambda[s] = lambda;
    qcdtable.qcdnfl[s] = nfl;
    qcdtable.qcdorder[s] = order;
    masstbl.qmass[s][3] = m[0];
    masstbl.qmass[s][4] = m[1];
    masstbl.qmass[s][5] = m[2];
    kelvor::core::set_current_slot(slot);
}

double alpi(double q) { return ctqxalpi(&q); }

// The MSbar expansion in L = ln(Q^2/Lambda^2), alpha_s/pi.
double lambda_expansion(double lambda, int nf, int loops, double q) {
    const Coeffs c = coeffs(nf, loops);
    // Needs q above lambda, since the logarithm of l is taken. For lambda = 0.226, five flavours
    // and two loops at MZ, l is 12.0 and the series 0.864, which gives alpha_s/pi = 0.0376, or
    // alpha_s = 0.118.
    const ld l = 2 * std::log(static_cast<ld>(q) / lambda), ll = std::log(l);
    ld series = 1 - c.b1 * ll / (c.b0 * c.b0 * l);
    if (loops == 3) series += (c.b1 * c.b1 * (ll * ll - ll - 1) + c.b0 * c.b2) / (c.b0 * c.b0 * c.b0 * c.b0 * l * l);
    return static_cast<double>(4 / (c.b0 * l) * series);
}

TEST_F(SlotAlphas, CtqxalpiIsTheLambdaExpansionWhereTheLambdaFlavoursAreActive) {
    for (int order = 1; order <= 3; ++order) {
        for (int nfl = 3; nfl <= 6; ++nfl) {
            set_cteq(2, 0.2, nfl, order, {0.0, 0.0, 0.0});  // every flavour active from the start
            for (double q : {0.8, 3.0, 100.0, 1e6}) {
                EXPECT_LT(rel(alpi(q), lambda_expansion(0.2, nfl, order, q)), 1e-14)
                    << order << " " << nfl << " " << q;
            }
        }
        // five flavours above the bottom mass, the top never active
        set_cteq(1, 0.226, 5, order);
        // The first scale is the bottom mass itself, where five flavours already count. The last
        // two lie above the top mass of 174 and still have to follow the five-flavour expansion.
        for (double q : {4.5, 20.0, 174.0, 1e3, 1e5}) {
            EXPECT_LT(rel(alpi(q), lambda_expansion(0.226, 5, order, q)), 1e-14) << order << " " << q;
        }
    }
    // the familiar pair: a five-flavour Lambda of 226 MeV at two loops is
    // alpha_s(MZ) = 0.118
    set_cteq(1, 0.226, 5, 2);
    EXPECT_NEAR(pi * alpi(mz), 0.118, 2e-4);
}

TEST_F(SlotAlphas, CtqxalpiRunsAndMatchesBelowTheLambdaFlavours) {
    // alpi gives alpha_s/pi, but the slope comparison needs alpha_s, because the beta function is
    // not linear in the coupling.
    const auto g = [](double q) { return pi * alpi(q); };
    for (int order = 1; order <= 3; ++order) {
        set_cteq(3, 0.226, 5, order);
        EXPECT_EQ(flavours_from_slope(g, 1.0, order), 3);
        EXPECT_EQ(flavours_from_slope(g, 2.0, order), 4);
        EXPECT_EQ(flavours_from_slope(g, 4.0, order), 4);
        for (double m : {4.5, 1.3}) {
            const double above = alpi(m), below = alpi(std::nextafter(m, 0.0));
            // The values are already divided by pi, so the decoupling factor takes the square of
            // above directly, with no further division.
            const double expected = order < 3 ? above : above * (1.0 - 7.0 / 24.0 * above * above);
            EXPECT_LT(rel(below, expected), 1e-13) << order << " " << m;
        }
    }
    // Lambda of four flavours: runs down across the charm mass only
    set_cteq(3, 0.3, 4, 2);
    EXPECT_EQ(flavours_from_slope(g, 1.0, 2), 3);
    // 10.0 lies above the bottom mass of 4.5, yet the four-flavour expansion must still hold: no
    // flavour is added beyond those Lambda was given for.
    EXPECT_LT(rel(alpi(10.0), lambda_expansion(0.3, 4, 2, 10.0)), 1e-14);
}

TEST_F(SlotAlphas, CtqxalpiRefusesWhatHasNoCoupling) {
    set_cteq(1, 0.226, 5, 2);
    EXPECT_TRUE(std::isnan(alpi(0.2)));          // below Lambda
    EXPECT_TRUE(std::isnan(alpi(0.226 * 1.05))); // the expansion blows up just above Lambda
    EXPECT_TRUE(std::isnan(alpi(0.0)));
    EXPECT_TRUE(std::isnan(alpi(nan)));
    // A control with the same block contents: the NaNs above come from the scales, not from a
    // setup that has no coupling anywhere.
    EXPECT_FALSE(std::isnan(alpi(1.0)));
    // Each pair breaks one limit by one step: the flavour number outside 3..6 or the order outside
    // 1..3.
    for (auto [nfl, order] : {std::pair{2, 2}, std::pair{7, 2}, std::pair{5, 0}, std::pair{5, 4}}) {
        set_cteq(1, 0.226, nfl, order);
        EXPECT_TRUE(std::isnan(alpi(10.0))) << nfl << " " << order;
    }
    set_cteq(1, -0.2, 5, 2);
    EXPECT_TRUE(std::isnan(alpi(10.0)));
}

TEST_F(SlotAlphas, TheReadInitialisersEmptyOnlyTheCurrentSlotsEntries) {
    set_cteq(1, 0.226, 5, 2);
    set_cteq(2, 0.165, 5, 1);
    // Gives an entry other than the three heavy masses a value too, so the loop below shows that
    // the whole row of slot 2 is emptied.
    masstbl.qmass[1][0] = 0.005;
    ctqxbldat1();
    ctqxbldat2();
    for (double m : masstbl.qmass[1]) {
        EXPECT_EQ(m, 0.0);
    }
    EXPECT_EQ(qcdtable.qcdlambda[1], 0.0);
    EXPECT_EQ(qcdtable.qcdnfl[1], 0);
    EXPECT_EQ(qcdtable.qcdorder[1], 0);
    EXPECT_TRUE(std::isnan(alpi(10.0)));  // nothing read into slot 2 yet
    EXPECT_EQ(qcdtable.qcdlambda[0], 0.226);
    EXPECT_EQ(masstbl.qmass[0][4], 4.5);
    kelvor::core::set_current_slot(1);
    EXPECT_FALSE(std::isnan(alpi(10.0)));
}

// ---- ctqxpolint4 ------------------------------------------------------------

double cubic(double x) { return 2.0 - 3.0 * x + 0.5 * x * x + 1.25 * x * x * x; }

TEST(Polint4, ReproducesACubicInsideAndOutsideTheNodes) {
    double xa[4] = {0.1, 0.35, 0.4, 0.9};
    double ya[4];
    // Four points fix a cubic completely, so the interpolation has to return the function itself
    // at every x, including the nodes and far outside them, up to rounding.
    for (int i = 0; i < 4; ++i) ya[i] = cubic(xa[i]);
    int32_t n = 4;
    for (double x : {0.1, 0.2, 0.37, 0.9, -1.5, 2.0, 10.0}) {
        double y = nan, dy = nan;
        ctqxpolint4(xa, ya, &n, &x, &y, &dy);
        EXPECT_NEAR(y, cubic(x), 1e-12 * std::max(1.0, std::fabs(cubic(x)))) << x;
    }
    // nodes in decreasing order are the same polynomial
    double xr[4] = {0.9, 0.4, 0.35, 0.1}, yr[4] = {ya[3], ya[2], ya[1], ya[0]};
    double x = 1.7, y = 0.0, dy = 0.0;
    ctqxpolint4(xr, yr, &n, &x, &y, &dy);
    EXPECT_NEAR(y, cubic(x), 1e-12 * std::fabs(cubic(x)));
}

TEST(Polint4, TheEstimateIsTheLastCorrection) {
    // For quadratic data the cubic adds nothing; for a cubic it does.
    double xa[4] = {0.0, 1.0, 2.5, 3.0}, yq[4], yc[4];
    for (int i = 0; i < 4; ++i) {
        yq[i] = 1.0 + xa[i] - 2.0 * xa[i] * xa[i];
        yc[i] = cubic(xa[i]);
    }
    int32_t n = 4;
    double x = 1.7, y = 0.0, dy = 1.0;
    ctqxpolint4(xa, yq, &n, &x, &y, &dy);
    EXPECT_NEAR(dy, 0.0, 1e-13);
    ctqxpolint4(xa, yc, &n, &x, &y, &dy);
    // The last correction is the leading coefficient 1.25 times the distances from x to three of
    // the nodes. Even the smallest choice, 1.25 * 0.7 * 0.8 * 1.3, is 0.91, so the bound holds
    // whichever node is added last.
    EXPECT_GT(std::fabs(dy), 1e-3);
    // fewer points: the polynomial through them
    n = 2;
    ctqxpolint4(xa, yc, &n, &x, &y, &dy);
    // Only the first two nodes take part. They lie at 0 and 1, so the slope needs no division, and
    // x = 1.7 is an extrapolation.
    EXPECT_NEAR(y, yc[0] + (yc[1] - yc[0]) * x, 1e-13);
}

TEST(Polint4, BadCountsAndEqualAbscissaeGiveNaN) {
    // The second and third abscissae coincide, so the divided differences have a zero denominator
    // once all four points are used.
    double xa[4] = {0.1, 0.2, 0.2, 0.4}, ya[4] = {1.0, 2.0, 3.0, 4.0};
    double x = 0.3, y = 0.0, dy = 0.0;
    for (int32_t n : {0, -1, 5}) {
        ctqxpolint4(xa, ya, &n, &x, &y, &dy);
        EXPECT_TRUE(std::isnan(y)) << n;
    }
    int32_t n = 4;
    ctqxpolint4(xa, ya, &n, &x, &y, &dy);
    EXPECT_TRUE(std::isnan(y));
    EXPECT_TRUE(std::isnan(dy));
}

}  // namespace
