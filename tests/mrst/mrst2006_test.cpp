// The MRST2006 backend through the public interface: the stored cells are
// those of initialkelvor, evolve gives what the algorithm gives over
// interpkelvor and extrapkelvor bit for bit, the thresholds, edges, messages,
// slots and reading failures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/mrst2006.hpp"
#include "tests/mrst/mrst_sets.hpp"

namespace kelvor::testing {
namespace {

constexpr int nx = 64, nq = 48;
// The thresholds in Q^2 are 2.0449 and 18.49. The lattice holds each as a pair of nodes, the
// threshold and a node 0.000001 below it.
const double mc2 = opaque(1.43) * opaque(1.43), mb2 = opaque(4.3) * opaque(4.3);

// The lattice as the format describes it.
std::vector<double> format_x_nodes() {
    std::vector<double> x{1e-6, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 2e-5, 4e-5, 6e-5, 8e-5, 1e-4, 2e-4, 4e-4, 6e-4,
                          8e-4, 1e-3, 2e-3, 4e-3, 6e-3, 8e-3, 0.01, 0.014, 0.02, 0.03, 0.04, 0.06, 0.08};
    // Adds 0.100, 0.125 and so on up to 0.975 and then 1.000, which makes 27 + 37 = 64 nodes. The
    // last needs its own text, because "0." with 1000 would read as 0.1. Parsing decimals gives
    // the doubles nearest to them, with no error built up from repeated addition.
    for (int k = 0; k < 37; ++k) x.push_back(std::stod(k == 36 ? "1.000" : "0." + std::to_string(100 + 25 * k)));
    return x;
}
// Counted from one, the charm pair is nodes 4 and 5 and the bottom pair nodes 14 and 15. The
// offsets 4 and 14 used throughout these tests follow from those places.
std::vector<double> format_q2_nodes() {
    return {1.0,   1.25,  1.5,   mc2 - 0.000001, mc2,   2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,
            12.0,  mb2 - 0.000001, mb2, 26,    40,    64,    100,   160,   240,   400,   640,   1000,
            1800,  3200,  5600,  1e4,   1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,
            1.8e6, 3.2e6, 5.6e6, 1e7,   1.8e7, 3.2e7, 5.6e7, 1e8,   1.8e8, 3.2e8, 5.6e8, 1e9};
}

std::vector<double> log10_of(const std::vector<double>& v) {
    std::vector<double> out;
    for (double e : v) out.push_back(std::log10(opaque(e)));
    return out;
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN match itself, neither of which ==
// does.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The file's values, and literal coefficient tables built by initialkelvor
// one density at a time, each with a member dimension of one.
class Reference {
public:
    explicit Reference(const std::string& path)
        : xxl_(log10_of(format_x_nodes())), qql_(log10_of(format_q2_nodes())),
          fields_(section_fields(path, 31, 63 * 48, 9, 13)) {
        // A sub-lattice starts at the upper node of its pair, so the node just below the threshold
        // is left out: 48 - 4 = 44 nodes for charm and 48 - 14 = 34 for bottom.
        qqlc_.assign(qql_.begin() + 4, qql_.end());
        qqlb_.assign(qql_.begin() + 14, qql_.end());
    }

    // f1..f9 at node (i, j) of the main lattice; 0 at x node 64.
    double f(int member, int table, int i, int j) const {
        // The file has 63 x 48 rows for a member and none for x = 1, so this column is supplied
        // here. Without the early return, i = 64 would index past the member's rows.
        if (i == nx) return 0.0;
        // The sixth and seventh tables are in swapped order in the file: f6 is field 6 and f7 is
        // field 5, counted from zero.
        static constexpr int field_of_table[10] = {-1, 0, 1, 2, 3, 4, 6, 5, 7, 8};
        // Q^2 runs fastest in the file: node (2, 1) is row 48.
        return fields_[std::size_t(member)][std::size_t((i - 1) * nq + (j - 1))][std::size_t(field_of_table[table])];
    }

    // One density's coefficients with the lattice they belong to. c and b are the numbers, from
    // one, of the last node below each threshold. qql points into the Reference, so a Table must
    // not outlive it.
    struct Table {
        int32_t nq, c, b;
        const std::vector<double>* qql;
        std::vector<double> cc;
    };
    // The coefficients of f`table` of the member, on its lattice, for member
    // slot m of a table with np + 1 members.
    Table coefficients(int member, int table, int32_t np = 0, int32_t m = 0) const {
        Table t;
        int offset = 0;
        // The threshold indices move with the start of the lattice. Bottom's lower node is 14 on
        // the main lattice and 14 - 4 = 10 on charm's. An index of zero or less says that the
        // threshold lies before the first node, as with 4 - 14 = -10 for bottom.
        if (table == 5) {
            t = {44, 0, 10, &qqlc_, {}};
            offset = 4;
        } else if (table == 7) {
            t = {34, -10, 0, &qqlb_, {}};
            offset = 14;
        } else {
            t = {48, 4, 14, &qql_, {}};
        }
        std::vector<double> values(std::size_t(nx) * t.nq);
        // j counts nodes of the sub-lattice and the file counts those of the main one, so the
        // offset is added before the lookup: charm's node 1 is main node 5.
        for (int j = 1; j <= t.nq; ++j)
            for (int i = 1; i <= nx; ++i) values[std::size_t(i - 1) + nx * std::size_t(j - 1)] = f(member, table, i, j + offset);
        t.cc.assign(std::size_t(np + 1) * nx * t.nq * 16, 0.0);
        int32_t nx_ = nx;
        // The C interface takes pointers to non-const data, so it is given copies of the axes and
        // the members of this object stay const.
        std::vector<double> xxl = xxl_, qql = *t.qql;
        initialkelvor(&m, &np, &nx_, &t.nq, &t.c, &t.b, xxl.data(), qql.data(), values.data(), t.cc.data());
        return t;
    }

    // evolve by the algorithm, over interpkelvor and extrapkelvor.
    Densities evolve(int member, double x, double Q, bool interpolate_only = false) const {
        const auto& tables = tables_of(member);
        double qsq = Q * Q;
        // A point strictly between the nodes of a pair is moved to the lower one, so the cell that
        // joins the two sides of a threshold is not used for interpolation. The threshold itself
        // is left alone and belongs to the upper side.
        if (mc2 - 0.000001 < qsq && qsq < mc2) qsq = mc2 - 0.000001;
        if (mb2 - 0.000001 < qsq && qsq < mb2) qsq = mb2 - 0.000001;
        double lx = std::log10(x), lq = std::log10(qsq);
        double v[10] = {};
        // The range is tested by what lies outside it. A NaN makes all three comparisons false and
        // so goes on to the tables, where a test for being inside would turn it into zeros.
        if (!(x <= 0 || x > 1 || qsq < 1)) {
            // This decision is made on x and Q^2 and not on their logarithms. interpolate_only is
            // for points just outside whose logarithm rounds to the edge node.
            const bool extrapolate = !interpolate_only && (x < 1e-6 || qsq > 1e9);
            for (int k = 1; k <= 9; ++k) {
                // Below its threshold a heavy density is left at the zero it was initialised with.
                // Its sub-lattice does not reach down there.
                if ((k == 5 && !(qsq >= mc2)) || (k == 7 && !(qsq >= mb2))) continue;
                Table& t = const_cast<Table&>(tables[std::size_t(k)]);
                int32_t m = 0, np = 0, nx_ = nx;
                std::vector<double> xxl = xxl_, qql = *t.qql;
                v[k] = (extrapolate ? extrapkelvor : interpkelvor)(&m, &np, &lx, &lq, &nx_, &t.nq, xxl.data(),
                                                                    qql.data(), t.cc.data());
            }
        }
        Densities d{};
        // The entries run from flavour -6 to 6. Tables 1 and 2 hold differences from the
        // antiquarks, so flavour 2 is v[1] + v[4] and flavour 1 is v[2] + v[8]. Flavours 4 and 5
        // equal their antiquarks, while 3 and -3 come from separate tables.
        d.f = {0.0, v[7], v[5], v[9], v[4], v[8], v[3], v[2] + v[8], v[1] + v[4], v[6], v[5], v[7], 0.0};
        return d;
    }

    const std::vector<double>& xxl() const { return xxl_; }

private:
    const std::vector<Table>& tables_of(int member) const {
        // The nine tables of a member are built when it is first asked for and then kept.
        // References into a std::map stay valid when other members are added. Entry 0 is unused,
        // so that the index is the table's number.
        auto& t = cache_[member];
        if (t.empty()) {
            t.resize(10);
            for (int k = 1; k <= 9; ++k) t[std::size_t(k)] = coefficients(member, k);
        }
        return t;
    }

    std::vector<double> xxl_, qql_, qqlc_, qqlb_;
    std::vector<std::vector<std::vector<double>>> fields_;
    mutable std::map<int, std::vector<Table>> cache_;
};

// Values bilinear in (log10 x, log10 Q^2) on each side of the thresholds, a
// different function on each side: every derivative rule is exact for them
// unless it spans a threshold, so the cells reproduce each side's function
// except in the cells that join two sides.
TEST(Initialkelvor, TakesNoDerivativeAcrossAThreshold) {
    struct Case {
        const char* what;
        int first;      // main Q^2 node of the lattice's first node (from 0)
        int32_t c, b;   // threshold indices
    };
    const Case cases[] = {{"main lattice", 0, 4, 14},
                          {"charm sub-lattice", 4, 0, 10},
                          {"bottom sub-lattice", 14, -10, 0},
                          // a forward difference asked for at the last node takes the backward one
                          {"threshold below the last node", 14, 33, -10}};
    const std::vector<double> xxl = log10_of(format_x_nodes()), all = log10_of(format_q2_nodes());
    // A product of two straight lines: one-sided and three-point differences are both exact for
    // it, so an error can come only from mixing the two sides.
    struct Bilinear {
        double a, b, c, d;
        double operator()(double x, double q) const { return (a + b * x) * (c + d * q); }
    };
    const Bilinear sides[3] = {{1.0, -0.3, 2.0, 0.7}, {0.8, 0.2, 1.5, -0.3}, {-0.5, 0.25, 0.9, 0.4}};
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> fraction(0, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<double> qql(all.begin() + k.first, all.end());
        int32_t nq_ = int32_t(qql.size()), nx_ = nx, m = 0, np = 0;
        // Nodes up to c take the first function, those up to b the second and the rest the third.
        // With c = 0 the first is not used, and with c = 33, b = -10 node 34 takes the third.
        auto side = [&](int j) -> const Bilinear& { return sides[j <= k.c ? 0 : j <= k.b ? 1 : 2]; };
        std::vector<double> f(std::size_t(nx) * nq_), cc(std::size_t(nx) * nq_ * 16);
        for (int j = 1; j <= nq_; ++j)
            for (int i = 1; i <= nx; ++i) f[std::size_t(i - 1) + nx * std::size_t(j - 1)] = side(j)(xxl[i - 1], qql[j - 1]);
        std::vector<double> x_axis = xxl;
        int32_t c = k.c, b = k.b;
        initialkelvor(&m, &np, &nx_, &nq_, &c, &b, x_axis.data(), qql.data(), f.data(), cc.data());
        for (int j = 1; j < nq_; ++j) {
            // The corners of this cell carry two different functions, so neither is reproduced in
            // it. On the main lattice cells 4 and 14 are skipped. Their neighbours are still
            // tested, which needs a backward difference at node 4 and a forward one at node 5.
            if (j == k.c || j == k.b) continue;  // the cell between the nodes of a pair
            for (int i = 1; i < nx; ++i) {
                double lx = xxl[i - 1] + fraction(random) * (xxl[i] - xxl[i - 1]);
                double lq = qql[j - 1] + fraction(random) * (qql[j] - qql[j - 1]);
                const double want = side(j)(lx, lq);
                EXPECT_NEAR(interpkelvor(&m, &np, &lx, &lq, &nx_, &nq_, x_axis.data(), qql.data(), cc.data()), want,
                            1e-11 * (1 + std::fabs(want)))
                    << "cell " << i << ", " << j;
            }
        }
    }
}

class Mrst2006 : public ::testing::Test {
protected:
    // The set is written and loaded once for the whole suite, because building 31 members is slow
    // compared with one evaluation. Slot 1 is therefore shared: the tests load other sets into
    // slots 2 and 3 and leave this one in place.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // charm below the format's threshold, so the threshold node holds
        // charm; sbar unlike s
        path_ = new std::string(
            write_family_set(*dir_, "mrst2006", "central", 30, {{"mcharm", "1.3"}, {"asymmetry", "0.2"}}));
        reference_ = new Reference(*path_);
        load_set(1, *path_);
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete path_;
        delete dir_;
    }
    // Tests select other members of slot 1, so each starts again from member 0 and does not depend
    // on the order they run in.
    void SetUp() override { select_member(1, 0); }

    static void expect_same(const Densities& got, const Densities& want, const std::string& where) {
        for (int k = -6; k <= 6; ++k)
            EXPECT_EQ(bits(got(k)), bits(want(k))) << "flavour " << k << " " << where << ": " << got(k) << " vs " << want(k);
    }

    // not static objects: a death test's exit must not remove them
    static TempDir* dir_;
    static std::string* path_;
    static Reference* reference_;
};
TempDir* Mrst2006::dir_ = nullptr;
std::string* Mrst2006::path_ = nullptr;
Reference* Mrst2006::reference_ = nullptr;

TEST_F(Mrst2006, StoresEveryCellOfEveryMemberAsInitialkelvorGivesIt) {
    const mrst2006::Store* store = mrst2006::slot_store(1);
    ASSERT_NE(store, nullptr);
    // f1..f9 -> their column in the cells, and the place of their lattice's
    // cells in the main lattice's
    const int column[10] = {-1, mrst2006::upv, mrst2006::dnv, mrst2006::glu, mrst2006::usea, mrst2006::chm,
                            mrst2006::str, mrst2006::bot, mrst2006::dsea, mrst2006::sbar};
    // A sub-lattice's cell j is main cell j + offset, and the store keeps all nine densities by
    // main cell. Charm's first cell is therefore found at main cell 5.
    const int offset[10] = {0, 0, 0, 0, 0, 4, 0, 14, 0, 0};
    int mismatches = 0;
    for (int member = 0; member <= 30; ++member)
        for (int table = 1; table <= 9; ++table) {
            const Reference::Table t = reference_->coefficients(member, table);
            for (int i = 1; i < nx; ++i)
                for (int j = 1; j < t.nq; ++j)
                    for (int r = 0; r < 16; ++r) {
                        const std::size_t k = std::size_t(r / 4), l = std::size_t(r % 4);
                        // In the reference table x runs fastest, then Q^2, then the powers of t
                        // and of u. The member dimension is one here and drops out of the index.
                        const double want = t.cc[std::size_t(i - 1) + nx * std::size_t(t.nq) * k + nx * std::size_t(j - 1) +
                                                 4 * nx * std::size_t(t.nq) * l];
                        // In the store Q^2 runs fastest, with 47 cells for each x cell. Charm's
                        // cell (2, 1) is at 1 * 47 + 0 + 4 = 51.
                        const std::size_t cell = std::size_t(i - 1) * (nq - 1) + std::size_t(j - 1 + offset[table]);
                        const double got = store->of(member)[cell].c[r][column[table]];
                        // The count goes up on every mismatch, but the first five alone are
                        // printed: one wrong rule could otherwise produce a report for thousands
                        // of coefficients. The check after the loops gives the total.
                        if (bits(got) != bits(want) && ++mismatches <= 5)
                            ADD_FAILURE() << "member " << member << ", f" << table << ", cell " << i << ", " << j
                                          << ", coefficient " << r << ": " << got << " vs " << want;
                    }
        }
    EXPECT_EQ(mismatches, 0);
}

// The member dimension of initialkelvor's table is the one passed in.
TEST_F(Mrst2006, InitialkelvorWritesItsMemberInAWideTable) {
    // Both tables hold member 17 of the file, one with room for a single member and one with room
    // for 31. The member index runs fastest, so element e of the first is at 17 + 31 * e in the
    // second, and its neighbour at 16 must still be zero.
    const Reference::Table one = reference_->coefficients(17, 3);
    const Reference::Table wide = reference_->coefficients(17, 3, 30, 17);
    for (std::size_t e = 0; e < one.cc.size(); ++e) {
        ASSERT_EQ(bits(wide.cc[17 + 31 * e]), bits(one.cc[e])) << "element " << e;
        ASSERT_EQ(wide.cc[16 + 31 * e], 0.0);
    }
}

TEST_F(Mrst2006, EvaluatesRandomPointsBitForBitInEveryRegion) {
    std::mt19937_64 random(2006);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    struct Region {
        const char* what;
        double lx_lo, lx_hi, lq_lo, lq_hi;  // log10 x, log10 Q^2
    };
    // The threshold windows are wide enough for all three situations. The charm pair is about 2e-7
    // apart in log10 Q^2 and the bottom pair about 2e-8, against a window of 1e-6 to either side,
    // so points fall below the pair, above it and sometimes within it.
    const Region regions[] = {
        {"inside", -6, 0, 0, 9},          {"below x = 1e-6", -9, -6, 0, 9},
        {"above Q^2 = 1e9", -6, 0, 9, 12}, {"below x and above Q^2", -9, -6, 9, 12},
        {"charm threshold", -6, 0, std::log10(mc2) - 1e-6, std::log10(mc2) + 1e-6},
        {"bottom threshold", -6, 0, std::log10(mb2) - 1e-6, std::log10(mb2) + 1e-6},
    };
    CapturedOutput quiet;  // the extrapolation warnings
    for (const Region& r : regions)
        for (int n = 0; n < 300; ++n) {
            const int member = int(random() % 31);
            const double x = std::pow(10.0, uniform(r.lx_lo, r.lx_hi));
            const double Q = std::sqrt(std::pow(10.0, uniform(r.lq_lo, r.lq_hi)));
            // evolve reads whichever member the slot has selected, while the reference takes it as
            // an argument. The two have to be set together.
            select_member(1, member);
            expect_same(evolve(1, x, Q), reference_->evolve(member, x, Q),
                        std::string(r.what) + " at x = " + std::to_string(x) + ", Q = " + std::to_string(Q));
        }
}

// On each side of every node, where the cell of a point changes: a cell
// guessed from the bits of x and Q^2 is wrong most often there, and the cell
// evaluated must still be the one the exact logarithms locate.
TEST_F(Mrst2006, EvaluatesPointsBesideTheNodesBitForBit) {
    select_member(1, 3);
    CapturedOutput quiet;  // the extrapolation warnings below x = 1e-6
    for (const auto [x, Q] : points_beside_nodes(format_x_nodes(), format_q2_nodes()))
        expect_same(evolve(1, x, Q), reference_->evolve(3, x, Q),
                    "x = " + std::to_string(x) + ", Q^2 = " + std::to_string(Q * Q));
}

// At a node the bicubic value is the file's value; these Q^2 nodes have exact
// square roots, so Q * Q lands on them.
TEST_F(Mrst2006, GivesTheFileValuesAtTheNodes) {
    select_member(1, 4);
    const std::vector<double> xs = format_x_nodes();
    const std::vector<double> q2s = format_q2_nodes();
    auto f = [&](int table, int i, int j) { return reference_->f(4, table, i, j); };
    // These nodes are Q^2 = 1, 4, 64, 100, 400, 1e4, 1e6 and 1e8, with roots 1, 2, 8, 10, 20, 100,
    // 1000 and 1e4.
    for (int j : {1, 8, 18, 19, 22, 28, 36, 44}) {
        const double Q = q_with_square(q2s[std::size_t(j - 1)]);
        ASSERT_NE(Q, 0.0) << "node " << j;
        for (int i = 1; i < nx; ++i) {
            const Densities d = evolve(1, xs[std::size_t(i - 1)], Q);
            SCOPED_TRACE("node " + std::to_string(i) + ", " + std::to_string(j));
            // Bottom is defined from node 15 on, so at nodes 1 and 8 zero is expected whatever the
            // file says.
            EXPECT_EQ(d(-5), j >= 15 ? f(7, i, j) : 0.0);
            EXPECT_EQ(d(-4), f(5, i, j));
            EXPECT_EQ(d(-3), f(9, i, j));
            EXPECT_EQ(d(-2), f(4, i, j));
            EXPECT_EQ(d(-1), f(8, i, j));
            EXPECT_EQ(d(0), f(3, i, j));
            EXPECT_EQ(d(1), f(2, i, j) + f(8, i, j));
            EXPECT_EQ(d(2), f(1, i, j) + f(4, i, j));
            EXPECT_EQ(d(3), f(6, i, j));
            EXPECT_EQ(d(4), d(-4));
            EXPECT_EQ(d(5), d(-5));
            EXPECT_EQ(d(6), 0.0);
            EXPECT_EQ(d(-6), 0.0);
            // The set was written with an asymmetry, so equal values here would mean that the
            // strange and antistrange columns had been mixed up.
            EXPECT_NE(d(3), d(-3));
        }
    }
}

TEST_F(Mrst2006, TakesThePointsOfAThresholdPairAtItsLowerNode) {
    select_member(1, 2);
    const double x = format_x_nodes()[30];
    // 2.0448995 and mb^2 less an ulp lie strictly inside their pairs
    const double inside_charm_pair[] = {std::sqrt(2.0448995), std::sqrt(mc2 - 4e-7), std::nextafter(1.43, 0.0)};
    const double inside_bottom_pair[] = {std::nextafter(4.3, 0.0), std::sqrt(mb2 - 5e-7)};
    // One result serves for the whole pair: every point inside is moved to the same node, so the
    // densities must be identical and not merely close.
    const Densities charm_ref = evolve(1, x, inside_charm_pair[0]);
    for (double Q : inside_charm_pair) {
        ASSERT_TRUE(mc2 - 0.000001 < Q * Q && Q * Q < mc2) << Q;
        EXPECT_EQ(evolve(1, x, Q), charm_ref) << "Q = " << Q;
    }
    // The lower node is still below the charm threshold, so charm is zero. In the bottom pair only
    // bottom is zero, as charm has long been present there.
    EXPECT_EQ(charm_ref(4), 0.0);
    const Densities bottom_ref = evolve(1, x, inside_bottom_pair[0]);
    for (double Q : inside_bottom_pair) {
        ASSERT_TRUE(mb2 - 0.000001 < Q * Q && Q * Q < mb2) << Q;
        EXPECT_EQ(evolve(1, x, Q), bottom_ref) << "Q = " << Q;
    }
    EXPECT_EQ(bottom_ref(5), 0.0);
    EXPECT_NE(bottom_ref(4), 0.0);

    // Q = 1.43 and 4.3 square to the thresholds exactly: the first node of
    // the sub-lattice, which holds the file's value there
    const Densities at_charm = evolve(1, x, 1.43), at_bottom = evolve(1, x, 4.3);
    // The arguments are member 2, table 5, x node 31 (0.175) and Q^2 node 5, the upper node of the
    // charm pair. For bottom it is node 15 of table 7.
    EXPECT_EQ(at_charm(4), reference_->f(2, 5, 31, 5));
    EXPECT_NE(at_charm(4), 0.0);
    EXPECT_EQ(at_charm(5), 0.0);
    EXPECT_EQ(at_bottom(5), reference_->f(2, 7, 31, 15));
}

TEST_F(Mrst2006, ReachesTheZeroColumnAtXEqualOne) {
    for (double Q : {1.0, 3.7, 50.0, 3e4}) {
        const Densities d = evolve(1, 1.0, Q);
        expect_same(d, reference_->evolve(0, 1.0, Q), "at x = 1");
        // x = 1 is the far end of the last cell, where the coefficients are summed and need not
        // cancel exactly, hence a tolerance and not a comparison with zero.
        for (int k = -6; k <= 6; ++k) EXPECT_NEAR(d(k), 0.0, 1e-14) << "flavour " << k << ", Q = " << Q;
    }
}

TEST_F(Mrst2006, ExtrapolatesBeyondTheLatticeWithOneWarningPerCall) {
    const std::string x_warning = output_of([] { evolve(1, 5e-7, 10.0); });
    // The whole output is compared, so a warning for each density would fail. The flavour shown is
    // 0, since the call covers all of them.
    EXPECT_EQ(x_warning, " Warning in GetOnePDF, extrapolating: f =  " + frame::free_integer(0) + " , x =  " +
                             frame::free_real(5e-7) + " , q =  " + frame::free_real(10.0) + "\n");
    const std::string q_warning = output_of([] { evolve(1, 0.2, 40000.0); });
    EXPECT_EQ(q_warning, " Warning in GetOnePDF, extrapolating: f =  " + frame::free_integer(0) + " , x =  " +
                             frame::free_real(0.2) + " , q =  " + frame::free_real(40000.0) + "\n");

    CapturedOutput quiet;
    // below x = 1e-6: a power law in x from the first two x nodes
    double previous = 0.0, step = 0.0;
    // x is halved each time, so a power law lowers log(d(0)) by the same step. The first pass sets
    // previous, the second sets step, and the third is the one that compares.
    for (double x : {5e-7, 2.5e-7, 1.25e-7}) {
        const Densities d = evolve(1, x, 10.0);
        expect_same(d, reference_->evolve(0, x, 10.0), "x = " + std::to_string(x));
        const double l = std::log(d(0));
        if (previous != 0.0 && step != 0.0) {
            EXPECT_NEAR(previous - l, step, 1e-9);
        }
        if (previous != 0.0) step = previous - l;
        previous = l;
    }
    expect_same(evolve(1, 0.2, 40000.0), reference_->evolve(0, 0.2, 40000.0), "Q = 40000");
}

TEST_F(Mrst2006, PointsOutsideTheRangeGiveZerosAndAMessage) {
    struct Case {
        double x, Q;
        std::string message;
    };
    // The second number in the message is Q squared: Q = 0.5 is reported as 0.25.
    const Case cases[] = {
        {1.5, 10.0, frame::free_real(1.5) + " " + frame::free_real(100.0)},
        {0.1, 0.5, frame::free_real(0.1) + " " + frame::free_real(0.25)},
        {0.0, 10.0, frame::free_real(0.0) + " " + frame::free_real(100.0)},
        {-0.3, 10.0, frame::free_real(-0.3) + " " + frame::free_real(100.0)},
    };
    for (const Case& c : cases) {
        Densities d{};
        const std::string out = output_of([&] { d = evolve(1, c.x, c.Q); });
        EXPECT_EQ(out, " Error in GetOnePDF: x,qsq =  " + c.message + "\n");
        for (int k = -6; k <= 6; ++k) EXPECT_EQ(d(k), 0.0) << "x = " << c.x << ", Q = " << c.Q;
    }
}

// A point a few ulps outside whose log10 is the edge node's is evaluated at
// the edge (historically it stopped with "Error in ExtrapKELVOR").
TEST_F(Mrst2006, InterpolatesAtTheEdgeWhereRoundingPutsAPointOnIt) {
    const double edge_x = reference_->xxl()[0];
    // Moves x down an ulp at a time while the next value still has the edge's logarithm, and so
    // ends on the smallest x that rounds onto the first node.
    double x = 1e-6;
    while (std::log10(opaque(std::nextafter(x, 0.0))) == edge_x) x = std::nextafter(x, 0.0);
    ASSERT_LT(x, 1e-6);
    double Q = std::sqrt(1e9);
    // Looks for a Q whose square is above 1e9 although its logarithm is exactly 9. The bound in
    // the loop makes the test fail, instead of running on, if no such Q exists.
    while (opaque(Q) * opaque(Q) <= 1e9 || std::log10(opaque(Q) * opaque(Q)) != 9.0) {
        Q = std::nextafter(Q, 1e300);
        ASSERT_LT(Q, 31623.0);
    }
    ASSERT_EQ(std::log10(opaque(Q) * opaque(Q)), 9.0);
    struct Case {
        double x, Q;
    };
    for (const Case c : {Case{x, 10.0}, Case{0.3, Q}, Case{x, Q}}) {
        Densities d{};
        const std::string out = output_of([&] { d = evolve(1, c.x, c.Q); });
        // The warning still comes because x or Q^2 itself is outside. Only the evaluation differs,
        // so the reference is told to interpolate.
        EXPECT_NE(out.find("Warning in GetOnePDF, extrapolating"), std::string::npos);
        expect_same(d, reference_->evolve(0, c.x, c.Q, true), "x = " + std::to_string(c.x));
    }
}

TEST_F(Mrst2006, NotANumberGivesNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [x, Q] : {std::pair{nan, 10.0}, std::pair{0.1, nan}}) {
        const Densities d = evolve(1, x, Q);
        // The top flavours are fixed zeros and not read from a table, so NaN does not reach them.
        for (int k = -5; k <= 5; ++k) EXPECT_TRUE(std::isnan(d(k))) << k;
        EXPECT_EQ(d(6), 0.0);
    }
}

TEST_F(Mrst2006, ForwardsAlfaToTheCoresService) {
    for (double Q : {1.5, 4.0, 91.1876, 500.0}) {
        int32_t nflav = 5;
        double want = 0.0, q = Q;
        alphamrs(&nflav, &want, &q);
        int32_t slot = 1;
        // alphaspdfm takes no flavour number; its result must equal that of alphamrs for 5. The
        // loop below passes other numbers through mrst2006alfa to show that they are handed on
        // unchanged.
        EXPECT_EQ(alphaspdfm(&slot, &q), want);
        for (int32_t n : {3, 4, 6}) {
            double got = 0.0, direct = 0.0;
            mrst2006alfa(&n, &got, &q);
            alphamrs(&n, &direct, &q);
            EXPECT_EQ(got, direct);
        }
    }
}

TEST_F(Mrst2006, SlotsHoldDifferentSetsSideBySide) {
    const std::string other = write_family_set(*dir_, "mrst2006", "other", 3, {{"mbottom", "4.0"}});
    // No member is selected in slots 2 and 3 after their loads, so the comparisons below also show
    // that a fresh load gives member 0.
    const Densities before = evolve(1, 0.01, 20.0);
    load_set(2, other);
    load_set(3, *path_);
    EXPECT_EQ(evolve(1, 0.01, 20.0), before) << "loading slot 2 changed slot 1";
    EXPECT_NE(evolve(2, 0.01, 20.0), before);
    EXPECT_EQ(evolve(3, 0.01, 20.0), before);
    // a set of another family in the slot lets go of its store
    load_set(3, write_family_set(*dir_, "mrst", "mrst", 0));
    EXPECT_EQ(mrst2006::slot_store(3), nullptr);
    EXPECT_NE(mrst2006::slot_store(2), nullptr);
}

// Whatever count the first record gives, the set holds members 0..30 and
// says so; a negative count is refused naming the file and the count.
TEST_F(Mrst2006, ReadsThirtyOneMembersWhateverNmemSays) {
    std::vector<std::string> lines = lines_of(write_family_set(*dir_, "mrst2006", "nmem3", 3));
    EXPECT_EQ(lines.size(), section_index(lines) + 1 + 31 * 3024);
    EXPECT_EQ(lines[section_index(lines)], " 30 0");  // what the writer writes
    for (const char* first : {" 0 0", " 3 0", " 30 0", " 2147483647 0"}) {
        SCOPED_TRACE(first);
        lines[section_index(lines)] = first;
        load_set(2, write_lines(*dir_, "nmem.QXgrid", lines));
        EXPECT_EQ(NAME.nmem[1], 30);
        int32_t slot = 2, n = 0;
        numberpdfm(&slot, &n);
        EXPECT_EQ(n, 30);
        EXPECT_EQ(mrst2006::slot_store(2)->cells.size(), 31 * mrst2006::member_cells);
        select_member(2, 30);
    }
    lines[section_index(lines)] = " -1 0";
    KELVOR_EXPECT_STOP(load_set(2, write_lines(*dir_, "negative.QXgrid", lines)),
                       "mrst2006read: .*negative.QXgrid: nmem = -1, but a set of this family holds members 0..30 only");
}

// A failed load or selection leaves the slot as it was.
TEST_F(Mrst2006, AFailedLoadOrSelectionChangesNothing) {
    load_set(2, *path_);
    select_member(2, 3);
    auto state = [] {
        std::vector<double> s;
        for (double Q : {1.2, 5.0, 100.0}) {
            const Densities d = evolve(2, 0.05, Q);
            s.insert(s.end(), d.f.begin(), d.f.end());
            int32_t slot = 2;
            s.push_back(alphaspdfm(&slot, &Q));
        }
        int32_t slot = 2, mem = -1;
        getnmem(&slot, &mem);
        s.push_back(mem);
        s.push_back(NAME.nmem[1]);
        return s;
    };
    const std::vector<double> before = state();
    const std::string name(NAME.name[1], 16);

    std::vector<std::string> lines = lines_of(*path_);
    lines.resize(lines.size() - 5000);
    lines[section_index(lines)] = " 40 0";
    const std::string truncated = write_lines(*dir_, "truncated.QXgrid", lines);
    {
        StopsThrow stops;
        CapturedOutput quiet;
        EXPECT_THROW(load_set(2, truncated), frame::Stopped);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(std::string(NAME.name[1], 16), name);

    // a set whose first record says 40 holds members 0..30: the selection
    // past 30 stops
    lines = lines_of(*path_);
    lines[section_index(lines)] = " 40 0";
    load_set(3, write_lines(*dir_, "forty.QXgrid", lines));
    {
        StopsThrow stops;
        // both sets have nmem 30: the core refuses member 31 itself
        for (int n : {2, 3}) {
            const std::string core = output_of([n] { EXPECT_THROW(select_member(n, 31), frame::Stopped); });
            EXPECT_NE(core.find("member 31 is outside 0..30"), std::string::npos) << core;
        }
        select_member(3, 30);
    }
    EXPECT_EQ(state(), before);
    int32_t slot = 3, mem = -1;
    getnmem(&slot, &mem);
    EXPECT_EQ(mem, 30);
    load_set(2, *path_);  // the next good call works
    select_member(2, 3);
    EXPECT_EQ(state(), before);
}

TEST_F(Mrst2006, StopsOnReadingFailuresWithFileAndLine) {
    std::vector<std::string> lines = lines_of(*path_);
    const std::size_t first = section_index(lines) + 1;
    // Damages a field well inside the first member. lines counts from zero and the message from
    // one, so row first + 700 is reported as line first + 701.
    lines[first + 700].replace(13, 13, "  0.1234x+01");
    const std::string bad = write_lines(*dir_, "bad_field.QXgrid", lines);
    KELVOR_EXPECT_STOP(load_set(2, bad), "bad_field.QXgrid:" + std::to_string(first + 701) + ": expected");

    lines = lines_of(*path_);
    // Cuts the file cleanly between two members, after the twentieth, so no row is malformed and
    // only the missing members can be the reason to stop.
    lines.resize(first + 20 * 3024);
    const std::string cut = write_lines(*dir_, "twenty.QXgrid", lines);
    KELVOR_EXPECT_STOP(load_set(2, cut), "twenty.QXgrid:[0-9]+: expected .*end of file");
}

// Sizes whose work tables are longer than any table can be stop as every
// impossible allocation does.
TEST(Initialkelvor, StopsOnWorkTablesNoMemoryHolds) {
    int32_t m = 0, np = 0, nx_ = std::numeric_limits<int32_t>::max(), nq_ = nx_, c = 4, b = 14;
    double xxl[2] = {0.0, 1.0}, qql[2] = {0.0, 1.0}, f[4] = {}, cc[64] = {};
    KELVOR_EXPECT_STOP(initialkelvor(&m, &np, &nx_, &nq_, &c, &b, xxl, qql, f, cc), "Memory allocation failed");
}

TEST_F(Mrst2006, StopsAnExtrapolationThatHasNoCase) {
    const Reference::Table t = reference_->coefficients(0, 3);
    std::vector<double> xxl = reference_->xxl(), qql = log10_of(format_q2_nodes());
    // x and q are logarithms here: 0.5 is x of about 3.2 and -1.0 is Q^2 = 0.1. evolve turns such
    // points away with zeros beforehand, so the routine has to be called directly to reach its own
    // stop.
    auto call = [&](double x, double q) {
        int32_t m = 0, np = 0, nx_ = nx, nq_ = nq;
        std::vector<double> cc = t.cc;
        extrapkelvor(&m, &np, &x, &q, &nx_, &nq_, xxl.data(), qql.data(), cc.data());
    };
    KELVOR_EXPECT_STOP(call(0.5, 10.0), "Error in ExtrapKELVOR\n");   // above x = 1
    KELVOR_EXPECT_STOP(call(-2.0, -1.0), "Error in ExtrapKELVOR\n");  // below Q^2 = 1
}

}  // namespace
}  // namespace kelvor::testing
