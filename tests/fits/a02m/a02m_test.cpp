// The A02M backend through the public interface: the plain algorithm bit
// for bit, the large-x factors, the frozen ends, alpha_s linear in s, the
// member message, and slots that keep their own sets beside ABKM09 ones.
#include "kelvor/a02m.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "tests/fits/abkm09/spline_sets.hpp"

namespace kelvor::splinetest {
namespace {

// Start of the out-of-range message. The tests append Q^2, not Q, in a 12-character field and
// compare the whole output, so the blanks count.
const std::string q2_warning = "  WARNING:  Q^2 VALUE IS OUT OF RANGE   ";

// Fixture for the tests below, which query slot 1 without loading it themselves: write() makes the
// model set on disk and parse() reads the same format into the Reference that gives the expected
// values.
class A02mModelSet : public testing::SetSuite<A02mModelSet, Reference> {
public:
    static std::string write(const testing::TempDir& dir) {
        return write_model_set(dir, "model.a02m", a02m_format);
    }
    static Reference parse(const std::string& path) { return Reference(path, a02m_format); }
};

TEST_F(A02mModelSet, RecordsSeventeenMembersAndNoDefault) {
    // Index 0 belongs to slot 1. The count is also the highest member number, so 0 to 17 are valid
    // and 18 is the first one refused.
    EXPECT_EQ(NAME.nmem[0], 17);
    EXPECT_EQ(NAME.ndef[0], 0);
}

TEST_F(A02mModelSet, MatchesThePlainAlgorithmBitForBit) {
    std::mt19937 rng(8);
    // Drawn in the logarithm, so small x gets as many points as large x. Both ranges run past the
    // lattice on purpose: x goes above 1, and Q^2 spans 0.09 to 1e10.
    std::uniform_real_distribution<double> lnx(std::log(1e-9), std::log(1.3));
    std::uniform_real_distribution<double> lnQ(std::log(0.3), std::log(1e5));
    // Collects the warnings from points outside the lattice; their text is not compared here.
    testing::CapturedOutput warnings;
    for (int m : {0, 2, 17}) {
        select(1, m);
        for (int n = 0; n < 600; ++n) {
            const double x = std::exp(lnx(rng)), Q = std::exp(lnQ(rng));
            const Densities want = reference->evolve(m, x, Q), got = xf(1, x, Q);
            for (int k = 0; k < 13; ++k)
                ASSERT_EQ(got[k], want[k])
                    << "member " << m << " x " << x << " Q " << Q << " flavour " << k - 6;
            ASSERT_EQ(alphas(1, Q), reference->alphas(m, Q)) << "member " << m << " Q " << Q;
        }
    }
}

// The large-x factors are divided out and put back: at the nodes the table
// comes back, up to rounding, however small (1 - x)^5 is there.
TEST_F(A02mModelSet, ReturnsTheTableAtTheNodes) {
    const Reference& r = *reference;
    for (int m : {0, 17}) {
        select(1, m);
        // Nodes 49 and 50 are at and just after x = 0.3, where the x intervals change over. The
        // end nodes 1 and 20 in Q^2 are left to the freezing test.
        for (int i : {1, 30, 49, 50, 80, 97, 98})
            for (int j : {2, 10, 19})
                expect_close(xf(1, node_x(i), node_q(j)), assembled(r, m, i, j), 1e-11,
                             "member " + std::to_string(m) + " node (" + std::to_string(i) + ", " +
                                 std::to_string(j) + ")");
    }
}

TEST_F(A02mModelSet, VanishesAtXOfOne) {
    testing::CapturedOutput warnings;
    for (double Q : {0.5, 1.0, 30.0, 1e5})
        for (double x : {1.0, 2.0}) EXPECT_EQ(xf(1, x, Q), Densities{}) << "x " << x << " Q " << Q;
}

TEST_F(A02mModelSet, FreezesTheDensitiesOutsideTheQ2Nodes) {
    const Reference& r = *reference;
    // The two neighbouring doubles q_low and q_above_low have squares on either side of 0.8, the
    // tightest check of the lower limit: the first must warn and the second must not, though both
    // give the first node's densities. The asserts stop the test if rounding ever breaks that
    // bracket.
    const double q_low = std::sqrt(0.8);  // its square is one unit below 0.8
    ASSERT_LT(q_low * q_low, 0.8);
    const double q_above_low = std::nextafter(q_low, 1.0);
    ASSERT_GT(q_above_low * q_above_low, 0.8);
    for (int i : {4, 52}) {
        const Densities first = assembled(r, 0, i, 1), last = assembled(r, 0, i, 20);
        struct Case {
            double Q;
            // A reference, so the densities it names must outlive the array; first and last do,
            // being declared before it in the same loop pass.
            const Densities& want;
            std::string output;
        } cases[] = {
            {0.5 * std::sqrt(2.0), first, q2_warning + "   0.500    \n"},
            {0.1, first, q2_warning + "   0.100E-01\n"},
            {0.0, first, q2_warning + "    0.00    \n"},
            {q_low, first, q2_warning + "   0.800    \n"},
            {q_above_low, first, ""},
            {node_q(20), last, ""},
            {1e5, last, q2_warning + "   0.100E+11\n"},
            {std::numeric_limits<double>::infinity(), last, q2_warning + "    Infinity\n"},
        };
        for (const Case& c : cases) {
            // A new capture for each case keeps one case's warning out of the next comparison.
            testing::CapturedOutput out;
            expect_close(xf(1, node_x(i), c.Q), c.want, 1e-11, "Q " + std::to_string(c.Q));
            EXPECT_EQ(out.text(), c.output) << "Q " << c.Q;
        }
    }
}

// alpha_s from the column at the first x node, linear in s (with
// Lambda^2 = 0.04 in single precision) between every pair of nodes.
TEST_F(A02mModelSet, InterpolatesAlphasLinearlyInSAndFreezesItsEnds) {
    const Reference& r = *reference;
    // dels is the step in s between Q^2 nodes: 19 steps lead from s = 1.097 at Q^2 = 0.8 to s =
    // 3.106 at 2e8.
    constexpr double lambda2_single = 0.03999999910593033, dels = 0.1057296547175951;
    auto s = [](double q2) { return std::log(std::log(q2 / lambda2_single)); };
    for (int m : {0, 9}) {
        select(1, m);
        auto A = [&](int j) { return r.file_value(m, 1, j, 0); };
        for (int j : {1, 2, 7, 19}) {
            // Inverts s to get the Q^2 halfway between nodes j and j + 1, where a linear rule must
            // give the mean of the two entries. For j = 1 this is half a step above 0.8, so the
            // mean of A(1) and A(2).
            const double q2 = lambda2_single * std::exp(std::exp(s(0.8) + (j - 0.5) * dels));
            EXPECT_NEAR(alphas(1, std::sqrt(q2)), 0.5 * (A(j) + A(j + 1)), 1e-12) << "node " << j;
        }
        testing::CapturedOutput out;
        EXPECT_EQ(alphas(1, 0.5), A(1));
        EXPECT_EQ(alphas(1, 0.0), A(1));
        // The upper end matches the table entry up to rounding, but must equal the answer at the
        // last node exactly.
        EXPECT_NEAR(alphas(1, 1e6), A(20), 1e-9);
        EXPECT_EQ(alphas(1, 1e6), alphas(1, node_q(20)));
        // Four of the five calls since the capture began are out of range, 1e6 twice, and
        // node_q(20) adds nothing. Another out-of-range call in this scope needs its own line
        // here, in call order.
        EXPECT_EQ(out.text(), q2_warning + "   0.250    \n" + q2_warning + "    0.00    \n" +
                                  q2_warning + "   0.100E+13\n" + q2_warning + "   0.100E+13\n");
    }
}

TEST_F(A02mModelSet, AnswersTheHeadersAlphasAtTheZMass) {
    std::int32_t slot = 1, mem = 0;
    double parameters[KELVOR_MAX_PARAMETERS] = {};
    listpdf(&slot, &mem, parameters);
    EXPECT_EQ(parameters[0], 0.118);
    // linear in s over steps of 0.106: a few units in the fourth digit
    EXPECT_NEAR(alphas(1, 91.1876), 0.118, 3e-4);
}

const char* const member_message_18 =
    " A02M PDF set:\n"
    " PDF member out of range:\n"
    " member =           18     member range = (0,          17 )\n";

TEST_F(A02mModelSet, PdfOutsideTheMembersPrintsTheMemberMessageAndChangesNothing) {
    select(1, 4);
    const Densities before = xf(1, 0.05, 7.0);
    const double alpha_before = alphas(1, 7.0);
    // StopsThrow lets the stop surface as an exception, so the test can go on and compare slot 1
    // with its earlier answers. One number above the range and one below it are tried.
    for (std::int32_t mem : {18, -2}) {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(a02mpdf(&mem), frame::Stopped);
        if (mem == 18) {
            EXPECT_EQ(out.text(), member_message_18);
        }
    }
    EXPECT_EQ(xf(1, 0.05, 7.0), before);
    EXPECT_EQ(alphas(1, 7.0), alpha_before);
}

TEST_F(A02mModelSet, PdfOutsideTheMembersEndsWithStatusOne) {
    std::int32_t mem = 18;
    // No StopsThrow here, so the real stop is exercised. The text is a regular expression, hence
    // the escaped parentheses.
    KELVOR_EXPECT_STOP(a02mpdf(&mem),
                       "A02M PDF set:\n PDF member out of range:\n member = "
                       "          18     member range = \\(0,          17 \\)\n");
}

TEST_F(A02mModelSet, SlotsKeepTheirOwnSetsBesideAnAbkm09One) {
    tools::ReferenceModel other;
    // A different mass and alpha_s make slot 2 differ from slot 1 in both densities and coupling,
    // so a mix-up between slots would show.
    other.bottom_mass = 4.5;
    other.alphas_mz = 0.121;
    const std::string second = write_model_set(*dir, "other.a02m", a02m_format, other);
    const std::string abkm09 = write_model_set(*dir, "beside.abkm09", abkm09_format);
    select(1, 6);
    const Densities one = xf(1, 0.01, 50.0);
    const double alpha_one = alphas(1, 50.0);

    load(2, second);
    select(2, 2);
    load(3, abkm09);
    // Member 20 is valid for ABKM09 but beyond the 17 of A02M, so the range must follow the slot's
    // own backend.
    select(3, 20);
    const Densities two = xf(2, 0.01, 50.0), three = xf(3, 0.01, 50.0);
    EXPECT_NE(two, one);
    EXPECT_NE(three, one);
    EXPECT_EQ(xf(1, 0.01, 50.0), one);
    EXPECT_EQ(alphas(1, 50.0), alpha_one);
    // Changing the member of slot 2 after all three are loaded must leave slots 1 and 3 alone.
    select(2, 0);
    EXPECT_EQ(xf(1, 0.01, 50.0), one);
    EXPECT_EQ(xf(3, 0.01, 50.0), three);
    EXPECT_NE(alphas(2, 50.0), alpha_one);
}

TEST_F(A02mModelSet, ALoadThatStopsLeavesTheSlotAsItWas) {
    select(1, 12);
    const Densities before = xf(1, 0.2, 3.0);
    const double alpha_before = alphas(1, 3.0);
    // The header is complete and names this backend, but the section breaks off after three
    // values, so the load fails while the table is being read.
    const std::string broken = dir->write("broken.a02m",
                                          "KELVOR-SET 1\nname: BROKEN\nbackend: a02m\nsection\n 9\n"
                                          " 0.1 0.2 0.3\n");
    {
        // The inner scope ends the capture and the throwing mode before the slot is queried again.
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, broken), frame::Stopped);
    }
    EXPECT_EQ(xf(1, 0.2, 3.0), before);
    EXPECT_EQ(alphas(1, 3.0), alpha_before);
    EXPECT_EQ(NAME.nmem[0], 17);
    // The recorded name must not have become BROKEN. Ten characters are compared, one more than
    // the name has, so the blank after it is checked too.
    EXPECT_EQ(std::string(NAME.name[0], 10), "a02m-test ");
}

}  // namespace
}  // namespace kelvor::splinetest
