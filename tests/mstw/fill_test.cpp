// Read computes the coefficients of all combinations at once, leaves out the
// terms of zero weight, and reuses one grid work area for every member. The
// results must be exactly the full weighted sums of the formulas, one
// combination at a time: also where grid values are zeros of either sign (0 * v
// is -0 for a negative v, and a sum's sign of zero depends on the order of its
// terms), for every member of a set, and a read that stops half-way must leave
// the slot's store as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/stop.hpp"
#include "kelvor/mstw.h"
#include "mstw/coefficients.hpp"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"
#include "tests/mstw/reference_grid.hpp"

namespace kelvor::testing {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The member's grid lines rewritten field by field: field(ip, n, m, text)
// returns the new 12-character field of combination ip (from 1) at node (n, m).
template <class Field>
void rewrite_grid(const std::string& path, int member, int fields, Field&& field) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t first = 0;
    while (lines[first] != "section") ++first;
    first += 2 + std::size_t(member) * (11 + 63 * 48) + 11;  // nmem line, earlier members, header
    for (int n = 1; n <= 63; ++n)
        for (int m = 1; m <= 48; ++m) {
            std::string& line = lines[first + std::size_t(n - 1) * 48 + (m - 1)];
            ASSERT_GE(line.size(), std::size_t(12 * fields));
            for (int ip = 1; ip <= fields; ++ip) {
                const std::string f = field(ip, n, m, line.substr(12 * (ip - 1), 12));
                ASSERT_EQ(f.size(), 12u);
                line.replace(12 * (ip - 1), 12, f);
            }
        }
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
}

TEST(SignedZeros, GiveTheCoefficientsAndValuesOfTheFullWeightedSums) {
    TempDir dir;
    MstwSetRecipe recipe{.mcharm = 1.4, .mbottom = 4.75, .order = 2, .extra_flavours = 1,
                         .asymmetry = 0.1};
    recipe.members = 1;
    const std::string path = write_mstw_set(dir, "zeros", recipe);
    const std::string minus = "-0.00000E+00", plus = " 0.00000E+00";
    rewrite_grid(path, 1, 12, [&](int ip, int n, int m, const std::string& value) {
        switch (ip) {
            case 12: return minus;                           // a combination of -0 only
            case 7: return (n + m) % 2 ? minus : plus;       // zeros of both signs
            case 10:                                         // zeros beside values
                return (n + 2 * m) % 3 == 0 ? minus : (n + 2 * m) % 3 == 1 ? plus : value;
            case 1:                                          // a block of -0 inside values
                return n >= 20 && n <= 30 && m >= 10 && m <= 20 ? minus : value;
            default: return value;
        }
    });
    load_set(1, path);
    select_member(1, 1);
    const ReferenceGrid reference(path, 1, recipe);
    ASSERT_EQ(bits(reference.ff(12, 5, 5)), bits(-0.0));

    EXPECT_EQ(coefficient_mismatches(1, 1, reference), 0);

    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> lx(-7, 0), lq(-1, 10);
    for (int i = 0; i < 3000; ++i) {
        const double x = std::pow(10.0, lx(random)), Q = std::sqrt(std::pow(10.0, lq(random)));
        const Densities got = evolve(1, x, Q), want = reference.evolve(x, Q);
        for (int f = -6; f <= 6; ++f)
            ASSERT_EQ(bits(got(f)), bits(want(f))) << "flavour " << f << " at " << x << ", " << Q;
        ASSERT_EQ(bits(got.photon), bits(want.photon)) << "photon at " << x << ", " << Q;
    }
}

// Random grid values over many magnitudes, a fifth of them zeros of either
// sign, each combination its own: the all-combination fill gives every
// combination what initialisemstwpdf gives it alone, for every threshold place.
TEST(AllCombinationsAtOnce, GiveWhatEachCombinationGivesAlone) {
    const struct {
        double mcharm, mbottom;
    } masses[] = {{1.1, 3.4}, {1.2, 4.75}, {1.4, 5.5}, {1.7, 4.75}, {1.9, 3.4}};
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> mantissa(-1, 1), exponent(-30, 30);
    std::uniform_int_distribution<int> kind(0, 9);
    for (const auto& mass : masses) {
        SCOPED_TRACE("mCharm " + std::to_string(mass.mcharm) + ", mBottom " +
                     std::to_string(mass.mbottom));
        mstw::Q2Nodes nodes;
        ASSERT_EQ(mstw::place_threshold_nodes(mass.mcharm, mass.mbottom, nodes),
                  mstw::NodeFault::none);
        double X[mstw::nx], L[mstw::nq];
        for (int n = 0; n < mstw::nx; ++n) X[n] = mstw::xxl()[n];
        for (int m = 0; m < mstw::nq; ++m) L[m] = std::log10(nodes.qq[m]);

        // ff(ip, n, m) for initialisemstwpdf, and the same values by node
        std::vector<double> ff(std::size_t{mstw::np} * mstw::nx * mstw::nq);
        mstw::MemberGrid grid;
        for (int n = 1; n <= mstw::nx; ++n)
            for (int m = 1; m <= mstw::nq; ++m)
                for (int ip = 0; ip < mstw::np; ++ip) {
                    const int k = kind(random);
                    const double v = k == 0   ? -0.0
                                     : k == 1 ? 0.0
                                              : mantissa(random) * std::pow(10.0, exponent(random));
                    ff[(std::size_t(m - 1) * mstw::nx + (n - 1)) * mstw::np + ip] = v;
                    grid.values(n, m)[ip] = v;
                }

        std::vector<mstw::Cell> alone(mstw::cells_per_member), together(mstw::cells_per_member);
        std::int32_t np = mstw::np, member = 0, nmem = 0, nx = mstw::nx, nq = mstw::nq;
        std::int32_t nqc0 = nodes.nqc0, nqb0 = nodes.nqb0;
        for (std::int32_t ip = 1; ip <= mstw::np; ++ip)
            initialisemstwpdf(&ip, &np, &member, &nmem, &nx, &nq, &nqc0, &nqb0, X, L, ff.data(),
                              &alone[0].c[0][0]);
        mstw::fill_member_coefficients(grid, X, L, nqc0, nqb0, together.data());

        int mismatches = 0;
        for (int cell = 0; cell < mstw::cells_per_member; ++cell)
            for (int k = 0; k < 16; ++k)
                for (int ip = 0; ip < mstw::np; ++ip) {
                    const double a = alone[cell].c[k][ip], t = together[cell].c[k][ip];
                    if (bits(a) != bits(t) && ++mismatches <= 5)
                        ADD_FAILURE() << "cell " << cell << " k " << k << " ip " << ip + 1 << ": "
                                      << t << " vs " << a;
                }
        EXPECT_EQ(mismatches, 0);
    }
}

// Many members through one grid work area: each member's coefficients are
// those of its own grid lines, in its own cells.
TEST(Members, EachGetTheCoefficientsOfTheirOwnGrid) {
    TempDir dir;
    MstwSetRecipe recipe{.mcharm = 1.2, .mbottom = 5.5, .order = 2, .extra_flavours = 0};
    recipe.members = 8;
    const std::string path = write_mstw_set(dir, "nine", recipe);
    load_set(1, path);
    for (int member = 0; member <= 8; ++member) {
        const ReferenceGrid reference(path, member, recipe);
        EXPECT_EQ(coefficient_mismatches(1, member, reference), 0) << "member " << member;
    }
}

// A grid line that does not read in a later member: the stop leaves the slot's store untouched, and the
// set reads once repaired.
TEST(Members, AReadThatStopsHalfWayLeavesTheStoreAsItWas) {
    TempDir dir;
    MstwSetRecipe first{.mcharm = 1.4, .members = 1}, second{.mcharm = 1.2, .members = 8};
    const std::string old_set = write_mstw_set(dir, "old", first);
    const std::string path = write_mstw_set(dir, "broken", second);
    load_set(1, old_set);
    const mstw::SlotStore* store = mstw::slot_store(1);
    const ReferenceGrid old_member(old_set, 1, first);

    rewrite_grid(path, 7, 10, [](int ip, int n, int m, const std::string& value) {
        return ip == 3 && n == 40 && m == 30 ? std::string("  1.2345x+00") : value;
    });
    {
        CapturedOutput out;
        StopsThrow stops;
        EXPECT_THROW(load_set(1, path), frame::Stopped);
        EXPECT_NE(out.text().find("Error in MSTWevolve reading file"), std::string::npos);
    }
    ASSERT_EQ(mstw::slot_store(1), store);
    EXPECT_EQ(store->nmem, 1);
    EXPECT_EQ(coefficient_mismatches(1, 1, old_member), 0);

    rewrite_grid(path, 7, 10, [](int ip, int n, int m, const std::string& value) {
        return ip == 3 && n == 40 && m == 30 ? std::string(" 1.23450E+00") : value;
    });
    load_set(1, path);
    EXPECT_EQ(mstw::slot_store(1)->nmem, 8);
    EXPECT_EQ(coefficient_mismatches(1, 7, ReferenceGrid(path, 7, second)), 0);
}

}  // namespace
}  // namespace kelvor::testing
