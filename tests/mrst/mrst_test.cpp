// The MRST and MRST QED backends through the public interface: the stored
// cells are those of bcub1, evolve gives what the algorithm gives over bcub2
// bit for bit, the power law below the lattice, the heavy-quark start values,
// the photon, slots, member limits and reading failures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/mrst.hpp"
#include "tests/mrst/mrst_sets.hpp"

namespace kelvor::testing {
namespace {

constexpr int nx = 49, nq = 37;
const double emc2 = static_cast<double>(2.045f), emb2 = 18.5;

std::vector<double> format_x_nodes() {
    return {1e-5,  2e-5,  4e-5,  6e-5,  8e-5,  1e-4,  2e-4,  4e-4,  6e-4,  8e-4,  1e-3,  2e-3,  4e-3,
            6e-3,  8e-3,  0.01,  0.014, 0.02,  0.03,  0.04,  0.06,  0.08,  0.1,   0.125, 0.15,  0.175,
            0.2,   0.225, 0.25,  0.275, 0.3,   0.325, 0.35,  0.375, 0.4,   0.425, 0.45,  0.475, 0.5,
            0.525, 0.55,  0.575, 0.6,   0.65,  0.7,   0.75,  0.8,   0.9,   1.0};
}
std::vector<double> format_q2_nodes() {
    return {1.25,  1.5,   2.0,   2.5,   3.2,   4.0,   5.0,   6.4,   8.0,   10.0,  12.0,  18.0,  26.0,
            40.0,  64.0,  100.0, 160.0, 240.0, 400.0, 640.0, 1000.0, 1800.0, 3200.0, 5600.0, 1e4,
            1.8e4, 3.2e4, 5.6e4, 1e5,   1.8e5, 3.2e5, 5.6e5, 1e6,   1.8e6, 3.2e6, 5.6e6, 1e7};
}
std::vector<double> log_of(const std::vector<double>& v) {
    std::vector<double> out;
    for (double e : v) out.push_back(std::log(opaque(e)));
    return out;
}

// Comparing bit patterns tells +0 from -0 and lets a NaN match the same NaN, which == on doubles
// does not.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct Family {
    const char* key;
    bool photon;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.key; }

// The file's values, and literal coefficient tables built by bcub1 for every
// member of the set.
class Reference {
public:
    // Reads members 0..nmem, hence nmem + 1 blocks of 48 * 37 lines, with a ninth column for the
    // photon. The node logarithms and fields_ must be ready before the loop at the end, since
    // build uses them.
    Reference(const std::string& path, int nmem, bool photon)
        : nmem_(nmem), photon_(photon), xxl_(log_of(format_x_nodes())), qql_(log_of(format_q2_nodes())),
          fields_(section_fields(path, nmem + 1, 48 * 37, photon ? 9 : 8, 10)) {
        // Charm drops the nodes 1.25 and 1.5 and puts ln emc2 in place of ln 2.0, which leaves 35
        // nodes. Bottom drops eleven nodes and replaces 18.0 by 18.5 in the same way, which leaves
        // 26.
        qqlc_.assign(qql_.begin() + 2, qql_.end());
        qqlc_[0] = std::log(opaque(emc2));
        qqlb_.assign(qql_.begin() + 11, qql_.end());
        qqlb_[0] = std::log(opaque(emb2));
        for (int k = 1; k <= (photon ? 9 : 8); ++k) tables_[k] = build(k);
    }

    // f1..f9 at node (i, j) of the main lattice; 0 at x node 49.
    double f(int member, int table, int i, int j) const {
        if (i == nx) return 0.0;
        // Two columns of the file are swapped against the table numbers: f6 is read from field 6
        // and f7 from field 5, counted from 0.
        static constexpr int field_of_table[10] = {-1, 0, 1, 2, 3, 4, 6, 5, 7, 8};
        return fields_[std::size_t(member)][std::size_t((i - 1) * nq + (j - 1))][std::size_t(field_of_table[table])];
    }

    struct Table {
        int32_t nq;
        std::vector<double> qq;
        std::vector<double> cc;
    };
    const Table& table(int k) const { return tables_.at(k); }

    double bcub2_of(int k, int member, double lx, double lq) const {
        Table& t = const_cast<Table&>(tables_.at(k));
        int32_t m = member, nx_ = nx;
        std::vector<double> xxl = xxl_;
        double r = 0.0;
        bcub2(&m, &lx, &lq, &nx_, &t.nq, xxl.data(), t.qq.data(), t.cc.data(), &r);
        return r;
    }

    // evolve by the algorithm, over bcub2.
    Densities evolve(int member, double x, double Q) const {
        // Callers compare bits, so the order of operations is part of the expected result: Q is
        // squared first and ln Q^2 is taken from that square, not formed as 2 ln Q.
        const double qsq = Q * Q, lx = std::log(x), lq = std::log(qsq);
        double v[10] = {};
        for (int k : {1, 2, 3, 4, 6, 8, 9}) {
            if (k == 9 && !photon_) continue;
            // MRST QED goes through bcub2 at every Q^2; MRST does so only from 1.25 up.
            if (photon_ || qsq >= 1.25) {
                v[k] = bcub2_of(k, member, lx, lq);
            } else {
                // p1 and p0 are readings close together in ln Q^2, at about 0.2331 and at ln 1.25,
                // about 0.2231. anom takes from them the relative slope at the lattice edge.
                const double p1 = bcub2_of(k, member, lx, 0.2330938821673778);
                const double p0 = bcub2_of(k, member, lx, std::log(opaque(1.25)));
                // A p0 at or near zero would make the quotient blow up, so anom is set to 1; the
                // exponent below is then r + 1 - r = 1 and the value is p0 r.
                const double anom = std::fabs(p0) < 1e-4 ? 1.0 : (p1 - p0) / p0 / 0.01;
                const double r = qsq / 1.25;
                // At r = 1 the power is 1 whatever anom is, so the value joins the lattice at p0.
                // With anom = 2 and r = 0.8 the exponent is 1.6 + 0.2 = 1.8.
                v[k] = p0 * std::pow(r, anom * r + 1 - r);
            }
        }
        if (qsq > emc2) v[5] = bcub2_of(5, member, lx, lq);
        if (qsq > emb2) v[7] = bcub2_of(7, member, lx, lq);
        Densities d{};
        // Entry 0 is flavour -6. f1 and f2 hold flavours 2 and 1 less flavours -2 and -1, so f4
        // and f8 are added back. Strange, charm and bottom are the same for both signs.
        d.f = {0.0, v[7], v[5], v[6], v[4], v[8], v[3], v[2] + v[8], v[1] + v[4], v[6], v[5], v[7], 0.0};
        d.photon = v[9];
        return d;
    }

    int nmem() const { return nmem_; }

private:
    // Copies one density of each member from the file into a grid and lets bcub1 turn it into
    // coefficients. offset leads from the shorter charm and bottom lattices to the file's nodes:
    // bottom's j = 1 reads file node 12, at Q^2 = 18, though its logarithm is that of 18.5.
    Table build(int k) const {
        Table t;
        int offset = 0;
        if (k == 5) {
            t = {35, qqlc_, {}};
            offset = 2;
        } else if (k == 7) {
            t = {26, qqlb_, {}};
            offset = 11;
        } else {
            t = {37, qql_, {}};
        }
        // Room for 31 members whatever nmem is, since member is the fastest index and its stride
        // is fixed at 31.
        t.cc.assign(std::size_t(31) * nx * t.nq * 16, 0.0);
        std::vector<double> grid(49 * 37, 0.0), xxl = xxl_;
        for (int32_t m = 0; m <= nmem_; ++m) {
            // x runs fastest in grid, the opposite of the file's order. Columns beyond t.nq stay
            // zero and lie outside the count given to bcub1.
            for (int j = 1; j <= t.nq; ++j)
                for (int i = 1; i <= nx; ++i) grid[std::size_t(i - 1) + 49 * std::size_t(j - 1)] = f(m, k, i, j + offset);
            int32_t nx_ = nx;
            bcub1(&m, &nx_, &t.nq, xxl.data(), t.qq.data(), grid.data(), t.cc.data());
        }
        return t;
    }

    int nmem_;
    bool photon_;
    std::vector<double> xxl_, qql_, qqlc_, qqlb_;
    std::vector<std::vector<std::vector<double>>> fields_;
    std::map<int, Table> tables_;
};

// One set of each family, written and loaded once: MRST in slot 1, MRST QED
// in slot 3; charm and bottom below their start values, so the first node of
// each sub-lattice holds a non-zero value.
struct Loaded {
    std::string path;
    int slot;
    std::unique_ptr<Reference> reference;
};

// GoogleTest makes a new fixture object for each test, so the directory, the files and the costly
// references are static and shared by both families, while slot_ and reference_ are set again by
// each SetUp.
class MrstFamily : public ::testing::TestWithParam<Family> {
protected:
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() {
        delete loaded_;
        delete dir_;
        loaded_ = nullptr;
    }
    void SetUp() override {
        if (loaded_ == nullptr) loaded_ = new std::map<std::string, Loaded>;
        const Family& family = GetParam();
        auto& l = (*loaded_)[family.key];
        if (!l.reference) {
            // Both masses squared lie under the node their sub-lattice begins with: 1.69 < 2 and
            // 17.64 < 18. The 3 gives members 0..3.
            l.path = write_family_set(*dir_, family.key, std::string(family.key) + "_set", 3,
                                      {{"mcharm", "1.3"}, {"mbottom", "4.2"}});
            l.slot = family.photon ? 3 : 1;
            l.reference = std::make_unique<Reference>(l.path, 3, family.photon);
        }
        // Loaded again for each test, because tests change the selected member and load other sets
        // into the slots. Tests that select no member compare with member 0 and rely on this load.
        load_set(l.slot, l.path);
        slot_ = l.slot;
        reference_ = l.reference.get();
    }

    void expect_same(const Densities& got, const Densities& want, const std::string& where) const {
        for (int k = -6; k <= 6; ++k)
            EXPECT_EQ(bits(got(k)), bits(want(k))) << "flavour " << k << " " << where << ": " << got(k) << " vs " << want(k);
        EXPECT_EQ(bits(got.photon), bits(want.photon)) << "photon " << where;
    }

    static TempDir* dir_;
    static std::map<std::string, Loaded>* loaded_;
    int slot_ = 0;
    const Reference* reference_ = nullptr;
};
TempDir* MrstFamily::dir_ = nullptr;
std::map<std::string, Loaded>* MrstFamily::loaded_ = nullptr;

TEST_P(MrstFamily, StoresEveryCellOfEveryMemberAsBcub1GivesIt) {
    const bool photon = GetParam().photon;
    const auto* mrst = mrst::grid::mrst_store(slot_);
    const auto* qed = mrst::grid::mrstqed_store(slot_);
    ASSERT_TRUE(photon ? qed != nullptr : mrst != nullptr);
    // f1..f9 -> their column in the cells (charm and bottom after the main
    // densities), and the place of their lattice's cells in the main lattice's
    const int n = photon ? 7 : 6;
    const int column[10] = {-1, 0, 1, 2, 3, n, 4, n + 1, 5, 6};
    const int offset[10] = {0, 0, 0, 0, 0, 2, 0, 11, 0, 0};
    int mismatches = 0;
    for (int member = 0; member <= reference_->nmem(); ++member)
        for (int k = 1; k <= (photon ? 9 : 8); ++k) {
            const Reference::Table& t = reference_->table(k);
            // Charm has 34 cells in Q^2 and bottom 25; with offsets 2 and 11 both end on the last
            // of the main lattice's 36.
            for (int i = 1; i < nx; ++i)
                for (int j = 1; j < t.nq; ++j)
                    for (int r = 0; r < 16; ++r) {
                        // Coefficient r splits into two indices of cc, which is laid out as
                        // (member, i, j, kk, l) with member fastest: r = 6 is kk = 1, l = 2.
                        const std::size_t kk = std::size_t(r / 4), l = std::size_t(r % 4), q = std::size_t(t.nq);
                        const double want = t.cc[std::size_t(member) + 31 * (std::size_t(i - 1) + nx * std::size_t(j - 1) +
                                                                             nx * q * kk + 4 * nx * q * l)];
                        // Stored cells run fastest in Q^2, 36 to an x interval: bottom's cell (2,
                        // 1) is 36 + 0 + 11 = 47.
                        const std::size_t cell = std::size_t(i - 1) * (nq - 1) + std::size_t(j - 1 + offset[k]);
                        const double got = photon ? qed->of(member)[cell].c[r][column[k]]
                                                  : mrst->of(member)[cell].c[r][column[k]];
                        if (bits(got) != bits(want) && ++mismatches <= 5)
                            ADD_FAILURE() << "member " << member << ", f" << k << ", cell " << i << ", " << j
                                          << ", coefficient " << r << ": " << got << " vs " << want;
                    }
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(MrstFamily, EvaluatesRandomPointsBitForBitInEveryRegion) {
    std::mt19937_64 random(49);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double lx0 = std::log(1e-5), lq0 = std::log(1.25), lq1 = std::log(1e7);
    struct Region {
        const char* what;
        double lx_lo, lx_hi, lq_lo, lq_hi;  // ln x, ln Q^2
    };
    // The ranges reach 6 units beyond the lattice in ln x or ln Q^2. The two heavy-quark ranges
    // are only 2e-6 wide and straddle a start value, so points can fall on either side of the
    // strict comparison.
    const Region regions[] = {
        {"inside", lx0, 0, lq0, lq1},
        {"below x = 1e-5", lx0 - 6, lx0, lq0, lq1},
        {"above Q^2 = 1e7", lx0, 0, lq1, lq1 + 6},
        {"below x and above Q^2", lx0 - 6, lx0, lq1, lq1 + 6},
        {"below Q^2 = 1.25", lx0, 0, std::log(0.1), lq0},
        {"below x and below Q^2", lx0 - 6, lx0, std::log(0.1), lq0},
        {"heavy-quark starts", lx0, 0, std::log(emc2) - 1e-6, std::log(emc2) + 1e-6},
        {"heavy-quark starts", lx0, 0, std::log(emb2) - 1e-6, std::log(emb2) + 1e-6},
    };
    for (const Region& r : regions)
        for (int n = 0; n < 400; ++n) {
            const int member = int(random() % 4);
            const double x = std::exp(uniform(r.lx_lo, r.lx_hi));
            const double Q = std::sqrt(std::exp(uniform(r.lq_lo, r.lq_hi)));
            select_member(slot_, member);
            expect_same(evolve(slot_, x, Q), reference_->evolve(member, x, Q),
                        std::string(r.what) + " at x = " + std::to_string(x) + ", Q = " + std::to_string(Q));
        }
}

// On each side of every node and of the heavy-quark starts, where the cell
// of a point changes: a cell guessed from the bits of x and Q^2 is wrong most
// often there, and the cell evaluated must still be the one the exact
// logarithms locate.
TEST_P(MrstFamily, EvaluatesPointsBesideTheNodesBitForBit) {
    select_member(slot_, 2);
    std::vector<double> q2s = format_q2_nodes();
    q2s.push_back(emc2);
    q2s.push_back(emb2);
    for (const auto [x, Q] : points_beside_nodes(format_x_nodes(), q2s))
        expect_same(evolve(slot_, x, Q), reference_->evolve(2, x, Q),
                    "x = " + std::to_string(x) + ", Q^2 = " + std::to_string(Q * Q));
}

// At a node the value is the file's; these Q^2 nodes have exact square roots.
TEST_P(MrstFamily, GivesTheFileValuesAtTheNodes) {
    const bool photon = GetParam().photon;
    select_member(slot_, 2);
    const std::vector<double> xs = format_x_nodes(), q2s = format_q2_nodes();
    auto f = [&](int k, int i, int j) { return reference_->f(2, k, i, j); };
    for (int j : {6, 15, 16, 19, 25, 33}) {
        const double Q = q_with_square(q2s[std::size_t(j - 1)]);
        ASSERT_NE(Q, 0.0);
        for (int i = 1; i < nx; ++i) {
            const Densities d = evolve(slot_, xs[std::size_t(i - 1)], Q);
            SCOPED_TRACE("node " + std::to_string(i) + ", " + std::to_string(j));
            EXPECT_EQ(d(-5), j >= 13 ? f(7, i, j) : 0.0);
            EXPECT_EQ(d(-4), f(5, i, j));
            EXPECT_EQ(d(-3), f(6, i, j));
            EXPECT_EQ(d(-2), f(4, i, j));
            EXPECT_EQ(d(-1), f(8, i, j));
            EXPECT_EQ(d(0), f(3, i, j));
            EXPECT_EQ(d(1), f(2, i, j) + f(8, i, j));
            EXPECT_EQ(d(2), f(1, i, j) + f(4, i, j));
            EXPECT_EQ(d(3), d(-3));
            EXPECT_EQ(d(4), d(-4));
            EXPECT_EQ(d(5), d(-5));
            EXPECT_EQ(d(6), 0.0);
            EXPECT_EQ(d(-6), 0.0);
            EXPECT_EQ(d.photon, photon ? f(9, i, j) : 0.0);
        }
    }
}

// Charm and bottom start strictly above 2.045 held in single precision
// (2.0450000762939453) and 18.5, at the values read at Q^2 = 2 and 18.
TEST_P(MrstFamily, StartsCharmAndBottomStrictlyAboveTheirStartValues) {
    const double x = format_x_nodes()[20];
    // Q^2 values at or under the threshold. An exact search returns 0 when no double nearby
    // squares to the target, and the loop skips such entries.
    const double below_charm[] = {q_with_square(2.045, -1), q_with_square(2.045), q_with_square(2.045, +1),
                                  q_with_square(emc2, -1), q_with_square(emc2)};
    for (double Q : below_charm) {
        if (Q == 0.0) continue;
        ASSERT_LE(Q * Q, emc2);
        EXPECT_EQ(evolve(slot_, x, Q)(4), 0.0) << "Q^2 = " << Q * Q;
    }
    const double above_charm = q_with_square(emc2, +1);
    // Just above the start the value must be that of file node 3, at x node 21; the tolerance
    // covers the tiny distance from the node.
    EXPECT_NEAR(evolve(slot_, x, above_charm)(4), reference_->f(0, 5, 21, 3), 1e-12);
    // With a zero start value the zeros checked above would prove nothing about the threshold.
    EXPECT_NE(reference_->f(0, 5, 21, 3), 0.0);

    const double at_bottom = q_with_square(18.5);
    // The next check needs Q^2 = 18.5 exactly; a failed search would make it run at Q = 0.
    ASSERT_NE(at_bottom, 0.0);
    EXPECT_EQ(evolve(slot_, x, at_bottom)(5), 0.0);
    EXPECT_NEAR(evolve(slot_, x, q_with_square(18.5, +1))(5), reference_->f(0, 7, 21, 12), 1e-12);
    EXPECT_NE(reference_->f(0, 7, 21, 12), 0.0);
}

TEST_P(MrstFamily, ReachesTheZeroColumnAtXEqualOne) {
    // The squares 1.44, 2.25, 49 and 9e4 cover no heavy quark, charm alone and both.
    for (double Q : {1.2, 1.5, 7.0, 300.0}) {
        const Densities d = evolve(slot_, 1.0, Q);
        expect_same(d, reference_->evolve(0, 1.0, Q), "at x = 1");
        for (int k = -6; k <= 6; ++k) EXPECT_NEAR(d(k), 0.0, 1e-14) << "flavour " << k << ", Q = " << Q;
    }
}

TEST_P(MrstFamily, ExtrapolatesAsPowerLawsBelowXAndAboveQ2) {
    // Takes three points equally spaced in the logarithm: a power law gives equal steps in ln f,
    // so a - b equals b - c. The densities must be positive here.
    auto line_in_logs = [&](auto at) {
        const double a = std::log(at(0)), b = std::log(at(1)), c = std::log(at(2));
        EXPECT_NEAR(a - b, b - c, 1e-9);
    };
    // below x = 1e-5 (x = 1e-6 among them), in ln x
    line_in_logs([&](int k) { return evolve(slot_, 1e-6 * std::exp(-k), 10.0)(0); });
    // above Q^2 = 1e7 (Q = 1e4 among them), in ln Q^2
    line_in_logs([&](int k) { return evolve(slot_, 0.01, 1e4 * std::exp(k))(0); });
}

TEST_P(MrstFamily, LetsSlotsHoldDifferentSetsSideBySide) {
    const int other_slot = slot_ == 1 ? 2 : 1;
    const Densities before = evolve(slot_, 0.01, 20.0);
    // The slot numbers 1, 2 and 3 add up to 6, so this is the one left over: 6 - 1 - 2 = 3, or 6 -
    // 3 - 1 = 2. It receives the other family.
    const int third_slot = 6 - slot_ - other_slot;
    load_set(other_slot, write_family_set(*dir_, GetParam().key, "other", 1, {{"mbottom", "4.0"}}));
    load_set(third_slot, write_family_set(*dir_, GetParam().photon ? "mrst" : "mrstqed", "third", 0));
    EXPECT_EQ(evolve(slot_, 0.01, 20.0), before);
    EXPECT_NE(evolve(other_slot, 0.01, 20.0), before);
}

TEST_P(MrstFamily, AFailedLoadChangesNothing) {
    select_member(slot_, 3);
    // Snapshot of what a caller can see of the slot: densities and alphaspdfm at three values of
    // Q, the number getnmem gives, and the slot's entry in NAME.nmem.
    auto state = [&] {
        std::vector<double> s;
        for (double Q : {1.0, 5.0, 100.0}) {
            const Densities d = evolve(slot_, 0.05, Q);
            s.insert(s.end(), d.f.begin(), d.f.end());
            s.push_back(d.photon);
            int32_t slot = slot_;
            s.push_back(alphaspdfm(&slot, &Q));
        }
        int32_t slot = slot_, mem = -1;
        getnmem(&slot, &mem);
        s.push_back(mem);
        s.push_back(NAME.nmem[slot_ - 1]);
        return s;
    };
    const std::vector<double> before = state();
    // This set has 5 as its member count against the loaded 3, and loses its last 100 lines. The
    // load therefore fails near the end of the file, and a slot overwritten early would show in
    // state().
    std::vector<std::string> lines = lines_of(write_family_set(*dir_, GetParam().key, "long", 5));
    lines.resize(lines.size() - 100);
    const std::string truncated = write_lines(*dir_, "truncated.QXgrid", lines);
    {
        StopsThrow stops;
        CapturedOutput quiet;
        EXPECT_THROW(load_set(slot_, truncated), frame::Stopped);
        // a member past the set's reached without a selection stops evolve
        int32_t slot = slot_, mem = 9;
        initevolvepdf(&slot, &mem);
        EXPECT_THROW(evolve(slot_, 0.1, 10.0), frame::Stopped);
        // Back to member 3, the one selected when before was taken, so that the final state() is
        // comparable.
        mem = 3;
        initevolvepdf(&slot, &mem);
    }
    EXPECT_EQ(state(), before);
}

TEST_P(MrstFamily, ForwardsAlfaToTheCoresService) {
    auto alfa = GetParam().photon ? mrstqedalfa : mrstalfa;
    for (double Q : {1.5, 91.1876, 500.0})
        for (int32_t n : {3, 5, 6}) {
            double got = 0.0, want = 0.0, q = Q;
            int32_t slot = slot_;
            evolve(slot_, 0.1, Q);  // the slot is the current one
            alfa(&n, &got, &q);
            alphamrs(&n, &want, &q);
            EXPECT_EQ(got, want);
            if (n == 5) {
                EXPECT_EQ(alphaspdfm(&slot, &q), want);
            }
        }
}

TEST_P(MrstFamily, RefusesMemberCountsOutsideZeroToThirty) {
    // Starts from the file that loads in SetUp and changes the count line alone, so the refusal
    // comes from the count; 31 and -1 are the nearest values outside the range.
    std::vector<std::string> lines = lines_of((*loaded_)[GetParam().key].path);
    const std::size_t first = section_index(lines);
    const std::string read = std::string(GetParam().key) + "read";
    for (const char* count : {" 31 0", " -1 0"}) {
        lines[first] = count;
        const std::string path = write_lines(*dir_, "count.QXgrid", lines);
        KELVOR_EXPECT_STOP(load_set(2, path), read + ": .*count.QXgrid: nmem = " + std::string(count).substr(1, 2) +
                                                  ", but a set of this family holds members 0..30 only");
    }
}

TEST_P(MrstFamily, StopsOnReadingFailuresWithFileAndLine) {
    std::vector<std::string> lines = lines_of((*loaded_)[GetParam().key].path);
    const std::size_t first = section_index(lines) + 1;
    // Overwrites the second 10-character field with ten characters, so the other columns keep
    // their places. lines counts from 0 and the message from 1, hence 301 in the pattern for index
    // 300.
    lines[first + 300].replace(10, 10, "   0.1x345");
    KELVOR_EXPECT_STOP(load_set(2, write_lines(*dir_, "bad.QXgrid", lines)),
                       "bad.QXgrid:" + std::to_string(first + 301) + ": expected");
}

INSTANTIATE_TEST_SUITE_P(Families, MrstFamily,
                         ::testing::Values(Family{"mrst", false}, Family{"mrstqed", true}),
                         [](const auto& info) { return std::string(info.param.key); });

// The MRST light densities below Q^2 = 1.25: p0 r^(anom r + 1 - r), r = Q^2/1.25.
class MrstPowerLaw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        path_ = new std::string(write_family_set(*dir_, "mrst", "low", 0));
        reference_ = new Reference(*path_, 0, false);
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete path_;
        delete dir_;
    }
    void SetUp() override { load_set(1, *path_); }
    static TempDir* dir_;
    static std::string* path_;
    static Reference* reference_;
};
TempDir* MrstPowerLaw::dir_ = nullptr;
std::string* MrstPowerLaw::path_ = nullptr;
Reference* MrstPowerLaw::reference_ = nullptr;

TEST_F(MrstPowerLaw, TakesTheLatticeAtQ2EqualOneQuarterAndAPowerLawBelow) {
    const std::vector<double> xs = format_x_nodes();
    const double at_node = q_with_square(1.25);
    for (int i = 1; i < nx; i += 6) {
        const double x = xs[std::size_t(i - 1)];
        if (at_node != 0.0) {
            EXPECT_EQ(evolve(1, x, at_node)(0), reference_->f(0, 3, i, 1));
        }
        // continuous at 1.25 from below
        const double just_below = q_with_square(1.25, -1);
        EXPECT_NEAR(evolve(1, x, just_below)(0), reference_->f(0, 3, i, 1), 1e-12);
        // Q^2 = 1 takes the power law
        const double p0 = reference_->f(0, 3, i, 1), p1 = reference_->bcub2_of(3, 0, std::log(x), 0.2330938821673778);
        const double anom = std::fabs(p0) < 1e-4 ? 1.0 : (p1 - p0) / p0 / 0.01;
        // At Q = 1, r is 1 / 1.25 = 0.8. The expression keeps the order of operations of
        // Reference::evolve, since the comparison is exact.
        EXPECT_EQ(evolve(1, x, 1.0)(0), p0 * std::pow(0.8, anom * 0.8 + 1 - 0.8)) << "x = " << x;
    }
}

TEST_F(MrstPowerLaw, ScalesAValueBelowOneTenThousandthByQ2Over1Point25) {
    // a density whose value at Q^2 = 1.25 lies below 1e-4 in magnitude, not 0
    const std::vector<double> xs = format_x_nodes();
    // Counts the values that qualify; with none, the loop would pass without having checked
    // anything.
    int found = 0;
    for (int i = 1; i < nx; ++i)
        for (int k : {1, 2, 3, 4, 6, 8}) {
            const double p0 = reference_->f(0, k, i, 1);
            if (p0 == 0.0 || std::fabs(p0) >= 1e-4) continue;
            ++found;
            const Densities d = evolve(1, xs[std::size_t(i - 1)], 1.0);
            // Recovers each table from the flavours, taking off f4 and f8 again for f1 and f2;
            // that subtraction rounds, hence the tolerance. f5 and f7 are not in the list, as
            // charm and bottom are zero at Q^2 = 1.
            const double got = k == 1 ? d(2) - d(-2) : k == 2 ? d(1) - d(-1) : k == 3 ? d(0) : k == 4 ? d(-2) : k == 6 ? d(3) : d(-1);
            EXPECT_NEAR(got, p0 * 0.8, 1e-15) << "f" << k << " at x node " << i;
        }
    EXPECT_GT(found, 0);
}

TEST(MrstQed, IsZeroBelowTheLatticeAndKeepsThePhotonOutOfTheArray) {
    TempDir dir;
    load_set(2, write_family_set(dir, "mrstqed", "qed", 0));
    // Q^2 = 1 and 0.09 both lie under 1.25, where MRST would follow its power law.
    for (double Q : {1.0, 0.3}) {
        const Densities d = evolve(2, 0.01, Q);
        for (int k = -6; k <= 6; ++k) EXPECT_EQ(d(k), 0.0) << "flavour " << k;
        EXPECT_EQ(d.photon, 0.0);
    }
    const Densities d = evolve(2, 0.01, 10.0);
    EXPECT_GT(d.photon, 0.0);
    for (int k = -6; k <= 6; ++k) EXPECT_NE(d(k), d.photon) << "flavour " << k;
    // a family without a photon leaves the one of the call at zero
    load_set(3, write_family_set(dir, "mrst", "plain", 0));
    EXPECT_EQ(evolve(3, 0.01, 10.0).photon, 0.0);
}

}  // namespace
}  // namespace kelvor::testing
