// alpha_s of the HKN backend: the one- and two-loop formulas with their fixed
// Lambda values, the flavour ranges at their exact edges, and the order that
// selects the formula.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvor/hkn.h"
#include "kelvor/kelvor.h"
#include "tests/fits/hkn/hkn_sets.hpp"

namespace kelvor::hkntest {
namespace {

double alphas(int slot, double Q) {
    std::int32_t n = slot;
    return alphaspdfm(&n, &Q);
}

double beta0(int nf) { return 11.0 - 2.0 / 3.0 * nf; }

// The formulas with the Lambda values of each flavour range.
double one_loop(int nf, double Q) {
    const double lambda = nf == 3   ? 0.174 * std::pow(1.35 / 0.174, 2.0 / 3.0 / beta0(3))
                          : nf == 4 ? 0.174
                                    : 0.174 * std::pow(1e6 / 0.174, -2.0 / 3.0 / beta0(5));
    return 4 * std::numbers::pi / (beta0(nf) * std::log(Q * Q / (lambda * lambda)));
}

double two_loop(int nf, double Q) {
    const double lambda = nf == 3 ? 0.3554516316914735 : nf == 4 ? 0.3 : 0.06343286958546172;
    const double L = std::log(Q * Q / (lambda * lambda));
    const double b0 = beta0(nf), b1 = 102.0 - 38.0 / 3.0 * nf;
    return 4 * std::numbers::pi / (b0 * L) * (1.0 - b1 * std::log(L) / (b0 * b0 * L));
}

// One set per alpha_s order, in slots 1..3.
class HknAlphas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        for (int order : {0, 1, 2})
            paths[order] = write_model_set(*dir, "order" + std::to_string(order) + ".hkn", 0, order);
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override {
        for (int order : {0, 1, 2}) load(order + 1, paths[order]);
    }
    static testing::TempDir* dir;
    static std::string paths[3];
};
testing::TempDir* HknAlphas::dir = nullptr;
std::string HknAlphas::paths[3];

TEST_F(HknAlphas, FollowsTheFormulaOfEachFlavourRange) {
    const double below_charm = std::nextafter(1.35, 0.0);  // Q^2 below 1.35 * 1.35
    const double below_bottom = std::nextafter(1e6, 0.0);
    ASSERT_EQ(1.35 * 1.35, 1.8225000000000002);
    struct Case {
        double Q;
        int nf;
    } cases[] = {{0.9, 3},    {below_charm, 3},  {1.35, 4},  {2.0, 4},  {91.1876, 4},
                 {1e4, 4},    {below_bottom, 4}, {1e6, 5},   {3e7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Q " << c.Q << " nf " << c.nf);
        // order 1: two loops; orders 0 and 2: one loop
        EXPECT_NEAR(alphas(2, c.Q), two_loop(c.nf, c.Q), 2e-15 * two_loop(c.nf, c.Q));
        EXPECT_NEAR(alphas(1, c.Q), one_loop(c.nf, c.Q), 2e-15 * one_loop(c.nf, c.Q));
        EXPECT_EQ(alphas(3, c.Q), alphas(1, c.Q));
    }
}

// The one-loop Lambda of three and five flavours continue the four-flavour
// coupling through 1.35 GeV and 1e6 GeV; the flavour edges show as the change
// of formula across them.
TEST_F(HknAlphas, OneLoopIsContinuousAtTheFlavourEdges) {
    for (double edge : {1.35, 1e6}) {
        const double below = alphas(1, std::nextafter(edge, 0.0)), at_edge = alphas(1, edge);
        EXPECT_NEAR(below, at_edge, 1e-13 * at_edge) << "edge " << edge;
    }
}

TEST_F(HknAlphas, AgreesWithTheHeadersReferenceValue) {
    for (int slot : {1, 2}) {
        std::int32_t n = slot;
        double ref = 0.0, Q = 0.0;
        getalfas(&n, &ref, &Q);
        EXPECT_NEAR(alphas(slot, Q), ref, 1e-15) << "slot " << slot;
    }
}

TEST_F(HknAlphas, HknalfaIsAlphahkn) {
    std::int32_t slot = 2;
    double Q = 5.0, f[13];
    double x = 0.1;
    evolvepdfm(&slot, &x, &Q, f);  // slot 2 current
    double a = 0.0, b = 0.0;
    hknalfa(&a, &Q);
    alphahkn(&Q, &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, alphas(2, 5.0));
}

}  // namespace
}  // namespace kelvor::hkntest
