// The reference model: the shapes the synthetic sets rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/model.hpp"

namespace kelvor::tools {
namespace {

// Checks the analytic model directly, without writing a set. Most tests sweep the two grids below,
// some over several members as well, and look for exact zeros, positive values, symmetry between
// quark and antiquark, and small smooth member variations. The last test follows alpha_s across
// the flavour thresholds and compares its slope with the one-loop formula.
const double xs[] = {1e-6, 1e-4, 0.01, 0.1, 0.3, 0.6, 0.9, 0.99};
// 0.05 lies below the model's frozen limit of 0.1, and 1e9 lies far above the top threshold of
// 175^2 = 30625.
const double q2s[] = {0.05, 1.0, 2.0, 10.0, 100.0, 1e4, 1e6, 1e9};

TEST(ReferenceModel, EveryDensityVanishesAtXEqualsOne) {
    const ReferenceModel model;
    for (int m : {0, 1, 5})
        for (double q2 : q2s) {
            // Exact equality holds because xf returns 0.0 at x == 1 before it computes a shape.
            for (int fl = -6; fl <= 6; ++fl) EXPECT_EQ(model.xf(fl, 1.0, q2, m), 0.0) << fl;
            EXPECT_EQ(model.photon(1.0, q2, m), 0.0);
            // and approaches zero continuously
            EXPECT_LT(std::fabs(model.xf(0, 1.0 - 1e-6, q2, m)), 1e-20);
        }
}

TEST(ReferenceModel, HeavyQuarksVanishUpToTheirThresholdAndArePositiveAbove) {
    const ReferenceModel model;
    const struct {
        int flavour;
        double mass;
    } heavy[] = {{4, model.charm_mass}, {5, model.bottom_mass}, {6, model.top_mass}};
    for (const auto& h : heavy) {
        const double m2 = h.mass * h.mass;
        for (int sign : {1, -1})
            for (double x : xs) {
                const int fl = sign * h.flavour;
                // The model's test is q2 > m2, so the threshold itself still gives exactly 0.
                EXPECT_EQ(model.xf(fl, x, 0.5 * m2), 0.0) << fl;
                EXPECT_EQ(model.xf(fl, x, m2), 0.0) << fl;
                if (x < 0.99) {
                    EXPECT_GT(model.xf(fl, x, 1.01 * m2, 3), 0.0) << fl << " x " << x;
                    // From 1.01 m^2 to 100 m^2 the logarithm grows from about 0.01 to 4.6, which
                    // outweighs the steeper fall in 1-x.
                    EXPECT_GT(model.xf(fl, x, 100.0 * m2), model.xf(fl, x, 1.01 * m2)) << fl;
                }
                // continuous at the threshold
                EXPECT_LT(model.xf(fl, x, m2 * (1 + 1e-9)), 1e-8) << fl;
            }
    }
}

TEST(ReferenceModel, LightQuarksGluonValenceAndPhotonArePositive) {
    const ReferenceModel model;
    for (int m : {0, 1, 2, 7})
        for (double x : xs)
            for (double q2 : q2s) {
                for (int fl = -3; fl <= 3; ++fl)
                    EXPECT_GT(model.xf(fl, x, q2, m), 0.0) << fl << " x " << x << " Q^2 " << q2;
                // Flavours 2 and -2 share the same ubar term, so the difference leaves the valence
                // term alone.
                EXPECT_GT(model.xf(2, x, q2, m) - model.xf(-2, x, q2, m), 0.0);  // u valence
                EXPECT_GT(model.xf(1, x, q2, m) - model.xf(-1, x, q2, m), 0.0);  // d valence
                EXPECT_GT(model.photon(x, q2, m), 0.0);
            }
}

TEST(ReferenceModel, HeavyQuarksStayBelowTheLightSeaAndStrangeIsSuppressed) {
    const ReferenceModel model;
    for (int m : {0, 1, 4})
        for (double x : xs)
            for (double q2 : {3.0, 30.0, 1e3, 1e5, 1e8, 1e9}) {
                const double ubar = model.xf(-2, x, q2, m), dbar = model.xf(-1, x, q2, m);
                const double c = model.xf(4, x, q2, m), b = model.xf(5, x, q2, m);
                EXPECT_LT(c, ubar) << "x " << x << " Q^2 " << q2;
                EXPECT_LE(b, c) << "x " << x << " Q^2 " << q2;
                EXPECT_LE(model.xf(6, x, q2, m), b);
                EXPECT_LT(model.xf(3, x, q2, m), 0.5 * (ubar + dbar) * 0.6);
            }
    // far above its threshold, at small x, charm is a sizeable part of the sea
    EXPECT_GT(model.xf(4, 1e-4, 1e4) / model.xf(-2, 1e-4, 1e4), 0.3);
}

// Each shape parameter moves its densities the way its name says, by a few
// to tens of per cent over a plausible change.
TEST(ReferenceModel, ShapeParametersChangeTheirDensities) {
    const ReferenceModel base;
    struct Case {
        const char* what;
        double ModelShape::*parameter;
        double value;
        int flavour;
        double x, lo, hi;  // the ratio to the base model at x, Q^2 = 100
    };
    const Case cases[] = {
        {"steeper gluon", &ModelShape::gluon_power, 0.13, 0, 1e-4, 1.2, 1.5},
        {"steeper sea", &ModelShape::sea_power, 0.18, -2, 1e-4, 1.2, 1.5},
        {"softer valence", &ModelShape::valence_power, 0.6, 2, 0.05, 1.1, 1.4},
        {"harder up tail", &ModelShape::up_valence_tail, 2.7, 2, 0.6, 1.2, 1.6},
        {"softer down tail", &ModelShape::down_valence_tail, 4.5, 1, 0.6, 0.5, 0.8},
        {"more strange", &ModelShape::strange_suppression, 0.6, 3, 0.01, 1.19, 1.21},
        {"less charm", &ModelShape::charm_fraction, 0.4, 4, 0.01, 0.79, 0.81},
    };
    for (const Case& c : cases) {
        ReferenceModel changed = base;
        changed.shape.*c.parameter = c.value;
        const double r = changed.xf(c.flavour, c.x, 100.0) / base.xf(c.flavour, c.x, 100.0);
        EXPECT_GT(r, c.lo) << c.what;
        EXPECT_LT(r, c.hi) << c.what;
        // the gluon is untouched by the quark parameters, and the reverse
        if (c.flavour != 0) {
            EXPECT_EQ(changed.xf(0, c.x, 100.0), base.xf(0, c.x, 100.0)) << c.what;
        }
    }
}

// Equality is exact because both signs of these flavours take the same case in xf.
TEST(ReferenceModel, StrangeAndHeavySeasAreSymmetric) {
    const ReferenceModel model;
    for (double x : xs)
        for (double q2 : q2s)
            for (int fl : {3, 4, 5, 6}) EXPECT_EQ(model.xf(fl, x, q2, 2), model.xf(-fl, x, q2, 2));
}

TEST(ReferenceModel, MembersVaryByAFewPerCentSmoothly) {
    const ReferenceModel model;
    // Guards against a model without any variation, which would pass every upper limit below.
    bool varied = false;
    // Top is left out since both Q^2 values are below its threshold, where the ratio would be 0/0.
    for (int m = 1; m <= 40; ++m)
        for (int fl : {-3, -2, -1, 0, 1, 2, 4, 5})
            for (double x : {1e-5, 1e-3, 0.05, 0.4})
                for (double q2 : {50.0, 1e4}) {  // above the bottom threshold
                    const double r = model.xf(fl, x, q2, m) / model.xf(fl, x, q2, 0) - 1.0;
                    // One variation stays within 0.03, but strange carries its own on top of those
                    // of ubar and dbar, so it can go beyond that.
                    EXPECT_LT(std::fabs(r), 0.05) << "member " << m << " flavour " << fl;
                    varied |= std::fabs(r) > 0.005;
                    // a step of 2% in x or Q^2 moves the ratio by far less than it is
                    const double rx =
                        model.xf(fl, 1.02 * x, q2, m) / model.xf(fl, 1.02 * x, q2, 0) - 1.0;
                    // Dividing by member 0 at the same shifted point cancels the density's own
                    // slope and leaves the change in the variation.
                    const double rq =
                        model.xf(fl, x, 1.02 * q2, m) / model.xf(fl, x, 1.02 * q2, 0) - 1.0;
                    EXPECT_LT(std::fabs(rx - r), 1e-3);
                    EXPECT_LT(std::fabs(rq - r), 1e-3);
                }
    EXPECT_TRUE(varied);
}

TEST(ReferenceModel, AlphasRunsAtOneLoopFromTheZMassWithContinuousThresholds) {
    const ReferenceModel model;
    EXPECT_NEAR(model.alphas(model.mz), model.alphas_mz, 1e-15);
    for (double m : {model.charm_mass, model.bottom_mass, model.top_mass})
        EXPECT_NEAR(model.alphas(m * (1 - 1e-9)), model.alphas(m * (1 + 1e-9)), 1e-9) << m;
    // between thresholds 1/alpha_s is linear in ln Q^2 with slope b0(nf)
    const struct {
        double Q;
        int nf;
    } regions[] = {{1.2, 3}, {3.0, 4}, {20.0, 5}, {500.0, 6}};
    for (const auto& r : regions) {
        const double h = 1e-3;
        // Q runs from Q e^-h to Q e^h, so ln Q^2 changes by 4h. For five flavours the slope is
        // 23/(12 pi), about 0.610.
        const double slope = (1.0 / model.alphas(r.Q * std::exp(h)) -
                              1.0 / model.alphas(r.Q * std::exp(-h))) / (4.0 * h);
        EXPECT_NEAR(slope, (33.0 - 2.0 * r.nf) / (12.0 * std::numbers::pi), 1e-6) << r.nf;
    }
    // Starts above Q = 0.5, below which alpha_s is frozen and would not fall strictly.
    double previous = model.alphas(0.6);
    for (double Q = 0.7; Q < 1e4; Q *= 1.3) {
        EXPECT_LT(model.alphas(Q), previous) << Q;
        previous = model.alphas(Q);
    }
    EXPECT_NE(model.alphas(50.0, 3), model.alphas(50.0, 0));
    EXPECT_TRUE(std::isnan(model.alphas(std::nan(""))));
}

}  // namespace
}  // namespace kelvor::tools
