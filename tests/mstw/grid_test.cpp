// The cell-major store and the evaluation of all combinations at once give
// exactly what the formulas give one combination at a time; and the densities
// at the nodes are the values of the file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"
#include "tests/mstw/reference_grid.hpp"

namespace kelvor::testing {
namespace {

// The name serves twice, as the stem of the set file in the shared directory and as the suffix of
// the test name, so it must be unique and hold only letters, digits and underscores.
struct GridCase {
    const char* name;
    MstwSetRecipe recipe;
};

// Every grid layout, and threshold pairs in each of their places.
const GridCase grid_cases[] = {
    {"ten_values_charm_at_4_bottom_at_14", {.mcharm = 1.4, .mbottom = 4.75, .order = 1, .extra_flavours = 1}},
    {"twelve_values_charm_at_2_bottom_at_13",
     {.mcharm = 1.1, .mbottom = 3.4, .order = 2, .extra_flavours = 1, .asymmetry = 0.1}},
    {"eleven_values_charm_at_3_bottom_at_15",
     {.mcharm = 1.2, .mbottom = 5.5, .order = 2, .extra_flavours = 0, .asymmetry = -0.05}},
    {"nine_values_charm_at_6", {.mcharm = 1.9, .mbottom = 4.75, .order = 0, .extra_flavours = 0}},
    {"ten_values_charm_at_5", {.mcharm = 1.7, .mbottom = 4.75, .order = 1, .extra_flavours = 1}},
};

// The temporary directory lives for the whole suite, while the set is written, loaded and selected
// anew before each test. A test can therefore rely on slot 1 holding its own layout, whichever
// case ran before it.
class GridTest : public ::testing::TestWithParam<GridCase> {
protected:
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        recipe_ = GetParam().recipe;
        // Two members, 0 and 1, are stored and the tests look at the second, so an offset that
        // forgets the member shows up as wrong values.
        recipe_.members = 1;
        path_ = write_mstw_set(*dir_, GetParam().name, recipe_);
        // Loading must follow the writing, and the selection must follow the loading. The
        // reference is built from the same path and member, so both sides start from the same
        // printed numbers.
        load_set(1, path_);
        select_member(1, 1);
        reference_ = std::make_unique<ReferenceGrid>(path_, 1, recipe_);
    }

    static TempDir* dir_;  // not a static object: a death test's exit must not remove it
    MstwSetRecipe recipe_;
    std::string path_;
    std::unique_ptr<ReferenceGrid> reference_;
};
TempDir* GridTest::dir_ = nullptr;

// Comparing bit patterns tells -0.0 from 0.0, which == treats as equal.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expect_same(const Densities& got, const Densities& want, double x, double Q) {
    for (int k = -6; k <= 6; ++k)
        EXPECT_EQ(bits(got(k)), bits(want(k)))
            << "flavour " << k << " at x = " << x << ", Q = " << Q << ": " << got(k) << " vs " << want(k);
    EXPECT_EQ(bits(got.photon), bits(want.photon))
        << "photon at x = " << x << ", Q = " << Q << ": " << got.photon << " vs " << want.photon;
}

TEST_P(GridTest, StoresTheCoefficientsOfEveryCellAsTheFormulasGiveThem) {
    const mstw::SlotStore* store = mstw::slot_store(1);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(coefficient_mismatches(1, 1, *reference_), 0);
}

TEST_P(GridTest, EvaluatesRandomPointsBitForBitInEveryRegion) {
    // The fixed seed repeats the same points from run to run, so a failing x and Q can be found
    // again.
    std::mt19937_64 random(12345);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    struct Region {
        const char* name;
        double lx_lo, lx_hi, lq_lo, lq_hi;  // log10 x, log10 Q^2
    };
    const Region regions[] = {
        {"inside", -6, 0, 0, 9},
        {"below Q^2 = 1", -6, 0, -4, 0},
        {"below x = 1e-6", -9, -6, 0, 9},
        {"above Q^2 = 1e9", -6, 0, 9, 12},
        {"below x, above Q^2", -9, -6, 9, 12},
        {"below x, below Q^2 = 1", -9, -6, -4, 0},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        for (int i = 0; i < 1500; ++i) {
            // The draws are uniform in the logarithm, which spreads the points evenly over the
            // decades. The second is an exponent of Q^2, hence the root: a draw of 4 means Q^2 =
            // 10000 and Q = 100.
            const double x = std::pow(10.0, uniform(r.lx_lo, r.lx_hi));
            const double Q = std::sqrt(std::pow(10.0, uniform(r.lq_lo, r.lq_hi)));
            if (x > 1) continue;
            expect_same(evolve(1, x, Q), reference_->evolve(x, Q), x, Q);
        }
    }
}

TEST_P(GridTest, EvaluatesTheThresholdNeighbourhoodsBitForBit) {
    for (double mass : {recipe_.mcharm, recipe_.mbottom}) {
        const double m2 = mass * mass;
        // The offsets step across the narrow cell between mq^2 and mq^2 + 1e-6: two below it, one
        // at its lower node, three inside, one at its upper node and two above. For a mass of 1.4
        // the cell runs from 1.96 to 1.960001.
        for (double dq2 : {-1e-3, -1e-9, 0.0, 2e-7, 5e-7, 9.9e-7, 1e-6, 1.1e-6, 1e-3}) {
            const double Q = std::sqrt(m2 + dq2);
            for (double x : {1e-7, 1e-5, 0.013, 0.3, 0.97})
                expect_same(evolve(1, x, Q), reference_->evolve(x, Q), x, Q);
        }
    }
}

// On each side of every node, where the cell of a point changes: a cell
// guessed from a rough logarithm is wrong most often there, and the cell
// evaluated must still be the one the exact logarithms locate.
TEST_P(GridTest, EvaluatesPointsBesideTheNodesBitForBit) {
    // the edges, the threshold places and their neighbours, and a few others
    for (int m : {1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 30, 46, 47, 48}) {
        const double Q0 = std::sqrt(reference_->qq(m));
        for (double Q : {std::nextafter(Q0, 0.0), Q0, std::nextafter(Q0, 1e300)})
            for (int n = 1; n <= 64; ++n) {
                const double x0 = grid_x_nodes[n - 1];
                for (double x : {std::nextafter(x0, 0.0), x0, std::nextafter(x0, 2.0)})
                    if (x <= 1) expect_same(evolve(1, x, Q), reference_->evolve(x, Q), x, Q);
            }
    }
}

// At a node (t = u = 0) the bicubic value is the corner value itself. These
// Q^2 nodes have exact square roots, so Q * Q lands on the node.
TEST_P(GridTest, GivesTheFileValuesAtTheNodes) {
    const bool photon = recipe_.extra_flavours == 1, wide = recipe_.order == 2;
    // These nodes lie outside the places a threshold pair can take, 2 to 7 and 13 to 16, so their
    // Q^2 is the same in all the layouts.
    for (int m : {1, 8, 18, 19, 22, 28, 36, 44}) {
        const double Q = std::sqrt(reference_->qq(m));
        // If the square missed the node, the point would lie inside a cell and the file values
        // would no longer be the expected result, so the test stops here.
        ASSERT_EQ(Q * Q, reference_->qq(m));
        for (int n = 1; n <= 63; ++n) {
            const double x = grid_x_nodes[n - 1];
            const Densities d = evolve(1, x, Q);
            auto file = [&](int ip) { return reference_->ff(ip, n, m); };
            SCOPED_TRACE("node " + std::to_string(n) + ", " + std::to_string(m));
            EXPECT_EQ(d(0), file(1));
            for (int q = 1; q <= 5; ++q) EXPECT_EQ(d(q), file(q + 1));
            // Combinations 7 to 9 hold quark minus antiquark, so the antiquark is the quark's
            // combination less that difference: 0.5 and 0.2 in the file give 0.3.
            EXPECT_EQ(d(-1), file(2) - file(7));
            EXPECT_EQ(d(-2), file(3) - file(8));
            EXPECT_EQ(d(-3), file(4) - file(9));
            // without combinations 10, 11 the antiquarks equal the quarks
            EXPECT_EQ(d(-4), wide ? file(5) - file(10) : d(4));
            EXPECT_EQ(d(-5), wide ? file(6) - file(11) : d(5));
            EXPECT_EQ(d.photon, photon ? file(12) : 0.0);
            EXPECT_EQ(d(6), 0.0);
            EXPECT_EQ(d(-6), 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GridTest, ::testing::ValuesIn(grid_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvor::testing
