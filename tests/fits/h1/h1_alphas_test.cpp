// alpha_s of the H1 backend: the built-in tables, chosen by the slot's
// alpha_s order, interpolated and continued linearly in ln Q^2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "tests/fits/h1/h1_sets.hpp"

namespace kelvor::h1test {
namespace {

double alphas_at_q2(int slot, double q2) {
    std::int32_t n = slot;
    double Q = std::sqrt(q2);
    return alphaspdfm(&n, &Q);
}

double w(float v) { return static_cast<double>(v); }

// One set per alpha_s order, in slots 1 (LO) and 2 (NLO).
class H1Alphas : public ::testing::Test {
protected:
    void SetUp() override {
        load(1, write_model_set(dir, "lo.h1", 0, 0));
        load(2, write_model_set(dir, "nlo.h1", 0, 1));
    }
    testing::TempDir dir;
};

TEST_F(H1Alphas, ReturnsTheTabulatedValuesAtTheNodes) {
    struct Case {
        int slot;
        float q2, alphas;
    } cases[] = {
        {1, 1.5f, 0.4395646f},     {1, 1.96f, 0.4054251f},  {1, 20.25f, 0.2490579f},
        {1, 100.0f, 0.2004225f},   {1, 1e6f, 0.09426288f},  {2, 1.5f, 0.3935326f},
        {2, 20.25f, 0.220581f},    {2, 8000.0f, 0.118848f}, {2, 1e6f, 0.08711093f},
    };
    for (const Case& c : cases) {
        // the node itself: the single-precision table entry widened
        EXPECT_NEAR(alphas_at_q2(c.slot, w(c.q2)), w(c.alphas), 1e-13)
            << "slot " << c.slot << " Q^2 " << c.q2;
    }
    // Q^2 = 1.96 in double lies 4e-8 below the node 1.96f: a hair off the entry
    EXPECT_NEAR(alphas_at_q2(1, 1.96), w(0.4054251f), 1e-8);
}

TEST_F(H1Alphas, InterpolatesLinearlyInLnQ2) {
    // halfway in ln Q^2 between nodes 45 (100) and 46 (150)
    EXPECT_NEAR(alphas_at_q2(1, std::sqrt(100.0 * 150.0)),
                0.5 * (w(0.2004225f) + w(0.1909551f)), 1e-13);
    EXPECT_NEAR(alphas_at_q2(2, std::sqrt(100.0 * 150.0)),
                0.5 * (w(0.1790394f) + w(0.1709373f)), 1e-13);
}

// The writer states the fit's own alpha_s at the Z mass in the header.
TEST_F(H1Alphas, WrittenSetsStateTheAlphasTheyGive) {
    for (int slot : {1, 2}) {
        std::int32_t n = slot;
        double alphas_ref = 0, q = 0;
        getalfas(&n, &alphas_ref, &q);
        EXPECT_NEAR(alphas_at_q2(slot, q * q), alphas_ref, 1e-4) << "slot " << slot;
    }
}

TEST_F(H1Alphas, ContinuesTheEndSegmentsOutsideTheTable) {
    auto line = [](float q2a, float q2b, float aa, float ab, double q2) {
        const double la = std::log(w(q2a)), lb = std::log(w(q2b));
        return w(aa) + (w(ab) - w(aa)) * (std::log(q2) - la) / (lb - la);
    };
    // above the last node, from nodes 101 and 102
    EXPECT_NEAR(alphas_at_q2(1, 2e6), line(2e5f, 1e6f, 0.1038775f, 0.09426288f, 2e6), 1e-13);
    EXPECT_NEAR(alphas_at_q2(2, 2e6), line(2e5f, 1e6f, 0.0955862f, 0.08711093f, 2e6), 1e-13);
    // below the first node, from nodes 1 and 2
    EXPECT_NEAR(alphas_at_q2(1, 1.0), line(1.5f, 1.6f, 0.4395646f, 0.4308115f, 1.0), 1e-13);
}

TEST_F(H1Alphas, ReadsNoSetAndGivesNanForNanQ) {
    double q = std::numeric_limits<double>::quiet_NaN(), direct = 0.0;
    alphah1lo(&direct, &q);
    EXPECT_TRUE(std::isnan(direct));
    // the routines of the two orders need no set at all
    double Q = 10.0;
    alphah1nlo(&direct, &Q);
    EXPECT_NEAR(direct, w(0.1790394f), 1e-13);
    alphah1lo(&direct, &Q);
    EXPECT_NEAR(direct, w(0.2004225f), 1e-13);
}

TEST(H1AlphasOrder, AnotherOrderPrintsItAndStops) {
    testing::TempDir dir;
    load(1, write_model_set(dir, "nnlo.h1", 0, 2));
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(alphas_at_q2(1, 100.0), frame::Stopped);
    EXPECT_EQ(out.text(), " iord =            2\n");
}

TEST(H1AlphasOrderDeathTest, AnotherOrderEndsWithStatusOne) {
    testing::TempDir dir;
    load(1, write_model_set(dir, "nnlo.h1", 0, 2));
    EXPECT_EXIT(
        {
            frame::set_output(stderr);
            alphas_at_q2(1, 100.0);
        },
        ::testing::ExitedWithCode(1), "^ iord =            2\n$");
}

}  // namespace
}  // namespace kelvor::h1test
