// alpha_s and init of the HERA grid backend: the member's alpha_s at the Z
// mass run by a0toa1 with the flavours the slot's masses give (each edge
// exact) at the order plus one; qccons and the masses init takes per slot.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvor/heragrid.h"
#include "kelvor/kelvor.h"
#include "tests/fits/heragrid/heragrid_sets.hpp"
#include "tools/model.hpp"

namespace kelvor::heratest {
namespace {

// alpha_s as a0toa1 gives it from the member's first parameter.
double expected(int slot, int member, double Q, int nf) {
    std::int32_t n = slot, m = member, order = 0;
    double parm[KELVOR_MAX_PARAMETERS] = {};
    listpdf(&n, &m, parm);
    getorderasm(&n, &order);
    double q2 = Q * Q, mz2 = 8315.068969;
    std::int32_t loops = order + 1, flavours = nf, flag = 0;
    return a0toa1(&q2, &mz2, &parm[0], &loops, &flavours, &flag);
}

// Two small sets (members 0..3) with their own masses, at alpha_s orders 0 and 1.
class HeraAlphas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        tools::ReferenceModel light;
        light.charm_mass = 1.3;
        light.bottom_mass = 4.5;
        light.top_mass = 172.5;
        first = new std::string(write_model_set(*dir, "lo.set", 3, "HERALO", 0, light));
        second = new std::string(write_model_set(*dir, "nlo.set", 3, "HERAGRID10NLO", 1));
    }
    static void TearDownTestSuite() {
        delete first;
        delete second;
        delete dir;
    }
    void SetUp() override {
        load(1, *first);
        load(2, *second);
    }
    static testing::TempDir* dir;
    static std::string *first, *second;
};
testing::TempDir* HeraAlphas::dir = nullptr;
std::string* HeraAlphas::first = nullptr;
std::string* HeraAlphas::second = nullptr;

TEST_F(HeraAlphas, RunsWithTheFlavoursOfTheSlotsMassesAtEachEdge) {
    for (int slot : {1, 2}) {
        const tools::ReferenceModel model;
        const double mc = slot == 1 ? 1.3 : model.charm_mass;
        const double mb = slot == 1 ? 4.5 : model.bottom_mass;
        const double mt = slot == 1 ? 172.5 : model.top_mass;
        auto below = [](double m) { return std::nextafter(m, 0.0); };
        struct Case {
            double Q;
            int nf;
        } cases[] = {{0.9, 3},       {below(mc), 3}, {mc, 4},  {3.0, 4},    {below(mb), 4},
                     {mb, 5},        {91.187, 5},    {below(mt), 5}, {mt, 6}, {1000.0, 6}};
        for (int member : {0, 2}) {
            select(slot, member);
            for (const Case& c : cases)
                EXPECT_EQ(alphas(slot, c.Q), expected(slot, member, c.Q, c.nf))
                    << "slot " << slot << " member " << member << " Q " << c.Q;
        }
    }
    // the edges show: across each mass the number of flavours changes
    EXPECT_NE(expected(2, 0, 4.75, 5), expected(2, 0, 4.75, 4));
}

TEST_F(HeraAlphas, RunsAtTheOrderPlusOne) {
    std::int32_t order = -1, slot = 1;
    getorderasm(&slot, &order);
    ASSERT_EQ(order, 0);
    // order 0 is one loop: the closed form 1/a(Q^2) = 1/a(MZ^2) + b0 ln(Q^2/MZ^2) / (4 pi)
    std::int32_t m = 0;
    double parm[KELVOR_MAX_PARAMETERS] = {};
    listpdf(&slot, &m, parm);
    const double Q = 20.0, b0 = 11.0 - 2.0 / 3.0 * 5;
    const double one_loop = 1.0 / (1.0 / parm[0] + b0 * std::log(Q * Q / 8315.068969) / (4 * M_PI));
    EXPECT_NEAR(alphas(1, Q), one_loop, 1e-14);
    // and order 1 is not
    slot = 2;
    getorderasm(&slot, &order);
    ASSERT_EQ(order, 1);
    listpdf(&slot, &m, parm);
    const double one_loop_2 = 1.0 / (1.0 / parm[0] + b0 * std::log(Q * Q / 8315.068969) / (4 * M_PI));
    EXPECT_GT(std::fabs(alphas(2, Q) - one_loop_2), 1e-4);
}

// The writer gives each member its alpha_s at 91.187 GeV from the model's at
// 91.1876 GeV, so the set answers the header's alpha_s(M_Z) and the model's.
TEST_F(HeraAlphas, AnswersTheAlphasOfTheHeaderAndTheModel) {
    const tools::ReferenceModel model;
    for (int slot : {1, 2}) {
        std::int32_t n = slot;
        double ref = 0.0, Q = 0.0;
        getalfas(&n, &ref, &Q);
        select(slot, 0);
        EXPECT_NEAR(alphas(slot, Q), ref, 1e-13) << "slot " << slot;
        for (int member : {1, 3}) {
            select(slot, member);
            EXPECT_NEAR(alphas(slot, model.mz), model.alphas(model.mz, member), 1e-13)
                << "slot " << slot << " member " << member;
        }
    }
}

// alpha_s follows the member last passed to pdf, slot by slot.
TEST_F(HeraAlphas, FollowsTheSelectedMemberOfEachSlot) {
    select(1, 3);
    select(2, 1);
    const double a13 = alphas(1, 10.0), a21 = alphas(2, 10.0);
    EXPECT_EQ(a13, expected(1, 3, 10.0, 5));
    EXPECT_EQ(a21, expected(2, 1, 10.0, 5));
    select(1, 0);
    EXPECT_NE(alphas(1, 10.0), a13);
    EXPECT_EQ(alphas(2, 10.0), a21);
}

TEST_F(HeraAlphas, InitWritesQcconsAndTheSlotsMasses) {
    // slot 2 was initialised last
    EXPECT_EQ(qccons.values[4], 0.004999999888241291);
    EXPECT_EQ(qccons.values[5], 0.009999999776482582);
    EXPECT_EQ(qccons.values[6], 0.30000001192092896);
    const tools::ReferenceModel model;
    EXPECT_EQ(qccons.values[7], model.charm_mass);
    EXPECT_EQ(qccons.values[8], model.bottom_mass);
    EXPECT_EQ(qccons.values[9], model.top_mass);
    load(1, *first);
    EXPECT_EQ(qccons.values[7], 1.3);
    EXPECT_EQ(qccons.values[8], 4.5);
    EXPECT_EQ(qccons.values[9], 172.5);
    // slot 2 keeps the thresholds of its own masses
    select(2, 0);
    EXPECT_EQ(alphas(2, 4.6), expected(2, 0, 4.6, 4));
    EXPECT_EQ(alphas(1, 4.6), expected(1, 0, 4.6, 5));
}

}  // namespace
}  // namespace kelvor::heratest
