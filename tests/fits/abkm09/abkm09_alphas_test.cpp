// abkm09alfa: the plain algorithm bit for bit, the linear and quadratic
// rules in s, the frozen ends with their warning, the selected member, and
// the alpha_s the writer's sets answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "kelvor/kelvor.h"
#include "tests/fits/abkm09/spline_sets.hpp"

namespace kelvor::splinetest {
namespace {

// s with Lambda^2 = 0.04 in single precision, and Q at a given s
constexpr double lambda2_single = 0.03999999910593033;
constexpr double dels = 0.1057296547175951;
double s_single(double q2) { return std::log(std::log(q2 / lambda2_single)); }
double q_at_u(double u) {
    return std::sqrt(lambda2_single * std::exp(std::exp(s_single(0.8) + u * dels)));
}

// alpha_s column A(j) = 0.3 - 0.02 j + 0.0005 j^2: a quadratic in the node
// number, which the quadratic rule reproduces and the linear one does not.
double quadratic_column(double j) { return 0.3 - 0.02 * j + 0.0005 * j * j; }

class Abkm09AlphaTable : public testing::SetSuite<Abkm09AlphaTable, Reference> {
public:
    static std::string write(const testing::TempDir& dir) {
        return write_table_file(dir, "alphas.abkm09", abkm09_format, [](int m, int i, int j, int k) {
            if (k == 0) return quadratic_column(j) + 0.001 * m + (i == 1 ? 0.0 : 0.5);
            return 1.0 + k + 0.01 * i;
        });
    }
    static Reference parse(const std::string& path) { return Reference(path, abkm09_format); }
};

TEST_F(Abkm09AlphaTable, MatchesThePlainAlgorithmBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> lnQ(std::log(0.1), std::log(1e5));
    testing::CapturedOutput warnings;
    for (int m : {0, 4, 25}) {
        select(1, m);
        for (int n = 0; n < 500; ++n) {
            const double Q = std::exp(lnQ(rng));
            ASSERT_EQ(alphas(1, Q), reference->alphas(m, Q)) << "member " << m << " Q " << Q;
        }
    }
}

TEST_F(Abkm09AlphaTable, InterpolatesTheColumnAtTheFirstXNodeInS) {
    // the column at x node 1 only (the other x nodes hold it + 0.5); u is
    // the distance from node 1 in steps of s
    for (int m : {0, 25}) {
        select(1, m);
        auto column = [&](double j) { return quadratic_column(j) + 0.001 * m; };
        // between nodes 1 and 2 (above Q^2 = 1): the chord
        for (double u : {0.7, 0.85, 0.99})
            EXPECT_NEAR(alphas(1, q_at_u(u)), (1 - u) * column(1) + u * column(2), 1e-12)
                << "u " << u;
        // from node 2 on: the quadratic through three nodes, exact for the column
        for (double u : {1.0, 1.5, 4.25, 10.9, 17.5, 18.999})
            EXPECT_NEAR(alphas(1, q_at_u(u)), column(u + 1), 1e-12) << "u " << u;
    }
}

TEST_F(Abkm09AlphaTable, FreezesBelowQ2OfOneAndAbove2e8WithAWarning) {
    const double at_one = alphas(1, 1.0);
    double q_last = std::sqrt(2e8);
    while (q_last * q_last > 2e8) q_last = std::nextafter(q_last, 0.0);
    {
        testing::CapturedOutput out;
        EXPECT_EQ(alphas(1, 1.0), at_one);
        alphas(1, q_last);
        EXPECT_EQ(out.text(), "") << "no warning at the ends themselves";
    }
    const std::string warning = "  WARNING:  Q^2 VALUE IS OUT OF RANGE   ";
    struct Case {
        double Q;
        double want;
        std::string output;
    } cases[] = {
        {0.9, at_one, warning + "   0.810    \n"},
        {0.3, at_one, warning + "   0.900E-01\n"},
        {0.0, at_one, warning + "    0.00    \n"},
        {3e4, alphas(1, q_last), warning + "   0.900E+09\n"},
        {std::numeric_limits<double>::infinity(), alphas(1, q_last), warning + "    Infinity\n"},
    };
    for (const Case& c : cases) {
        testing::CapturedOutput out;
        EXPECT_EQ(alphas(1, c.Q), c.want) << "Q " << c.Q;
        EXPECT_EQ(out.text(), c.output) << "Q " << c.Q;
    }
    EXPECT_TRUE(std::isnan(alphas(1, std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(Abkm09AlphaTable, FollowsTheSelectedMember) {
    select(1, 0);
    const double central = alphas(1, 5.0);
    select(1, 20);
    EXPECT_NEAR(alphas(1, 5.0) - central, 0.020, 1e-12);
    select(1, 0);
    EXPECT_EQ(alphas(1, 5.0), central);
}

// The writer runs each member's alpha_s(M_Z) (the header's parameters) to
// the Q^2 nodes; interpolated back at M_Z it gives that value again.
TEST(Abkm09WrittenAlphas, AnswerTheHeadersAlphasAtTheZMass) {
    testing::TempDir dir;
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "order-alphas " << order);
        tools::ReferenceModel model;
        model.alphas_mz = 0.1135 + 0.002 * order;
        load(1, write_model_set(dir, "alphas" + std::to_string(order) + ".abkm09", abkm09_format,
                                model, order));
        for (int m : {0, 6, 25}) {
            select(1, m);
            std::int32_t slot = 1, mem = m;
            double parameters[KELVOR_MAX_PARAMETERS] = {};
            listpdf(&slot, &mem, parameters);
            if (m == 0) {
                EXPECT_EQ(parameters[0], model.alphas_mz);
            }
            EXPECT_NEAR(alphas(1, model.mz), parameters[0], 2e-5) << "member " << m;
        }
    }
}

}  // namespace
}  // namespace kelvor::splinetest
