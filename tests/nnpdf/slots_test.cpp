// Slots holding NNPDF sets of both formats side by side: each evaluated with
// its own member and alpha_s; what init puts into the alpha_s blocks; and
// loads and selections that stop, which leave everything as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "tests/nnpdf/nnpdf_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::nnpdftest {
namespace {

// Stores place_value at the nodes, so a test can recompute what a node holds by calling
// place_value with the same member, x index, Q^2 index and flavour position.
Section place_section(Kind kind, int nrep) {
    Section s = standard_section(kind, nrep);
    s.value = place_value;
    return s;
}

// Turns lattice indices into coordinates and evaluates there. The interface takes Q, so the node's
// Q^2 goes in as its square root. The kind has to match the set loaded in the slot, since the same
// i stands for another x on the other format's lattice.
double node_value(int slot, Kind kind, int i, int j, int p) {
    const std::vector<double> x = standard_x(kind), q2 = standard_q2();
    return xf(slot, x[static_cast<std::size_t>(i)], std::sqrt(q2[static_cast<std::size_t>(j)]))
        [static_cast<std::size_t>(p)];
}

TEST(NnpdfSlots, TwoFormatsSideBySideEachWithItsOwnMember) {
    testing::TempDir dir;
    Section ten = place_section(Kind::nnpdf10, 4);
    Section twenty = place_section(Kind::nnpdf20, 3);
    // Both alpha_s and the order are set apart from slot 1's, so a slot that borrowed the other's
    // settings would give a different number.
    twenty.alphas = 0.125;
    twenty.order_pdf = 2;
    load(1, write_section(dir, "ten.QXgrid", ten));
    select(1, 4);
    // Taken before slot 2 is loaded, so the later comparisons also cover what that load does to
    // slot 1.
    const double alphas_one = alphas(1, 10.0);
    load(2, write_section(dir, "twenty.QXgrid", twenty));
    select(2, 1);

    // The slots take turns, so an evaluation follows one of the other slot and would pick up any
    // member or grid left behind by it. Repeating the round catches a change that sets in after
    // the first pass.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(node_value(1, Kind::nnpdf10, 10, 20, 6), place_value(4, 10, 20, 6));
        EXPECT_EQ(node_value(2, Kind::nnpdf20, 90, 20, 6), place_value(1, 90, 20, 6));
        EXPECT_EQ(node_value(1, Kind::nnpdf10, 59, 49, 0), place_value(4, 59, 49, 0));
        EXPECT_EQ(alphas(1, 10.0), alphas_one);
    }
    EXPECT_NE(alphas(2, 10.0), alphas_one);
    // each slot's alpha_s holds at its own reference
    EXPECT_NEAR(alphas(1, 91.1876), 0.118, 1e-10);
    EXPECT_NEAR(alphas(2, 91.1876), 0.125, 1e-10);

    // Moving slot 2 from member 1 to member 3 has to leave slot 1 at its member 4.
    select(2, 3);
    EXPECT_EQ(node_value(2, Kind::nnpdf20, 0, 0, 12), place_value(3, 0, 0, 12));
    EXPECT_EQ(node_value(1, Kind::nnpdf10, 0, 0, 12), place_value(4, 0, 0, 12));
}

TEST(NnpdfSlots, InitFillsTheAlphasBlocksFromTheCore) {
    testing::TempDir dir;
    Section s = place_section(Kind::nnpdf20, 0);
    s.order_pdf = 2;
    s.q2fit = 2.5;
    s.alphas = 0.119;
    s.alphas_q = 90.0;
    s.masses[0] = 1.5;
    s.masses[1] = 4.5;
    s.masses[2] = 173.0;
    // Slot 1 is loaded first and slot 2 last: the blocks are shared, and the checks below expect
    // the values of the later load.
    load(1, write_section(dir, "one.QXgrid", place_section(Kind::nnpdf10, 0)));
    load(2, write_section(dir, "two.QXgrid", s));
    // The first entry is the order_pdf of 2 set above; the comparison covers all four integers at
    // once.
    const std::int32_t flags[4] = {2, 0, 1, 1};
    EXPECT_EQ(std::memcmp(nnpdf10evflags.values, flags, sizeof flags), 0);
    EXPECT_EQ(nnpdf10evscale.values[0], 2.5);
    // Masses and the reference scale are stored squared, 1.5 as 2.25 and 90 as 8100, while alpha_s
    // itself goes in as it is.
    EXPECT_EQ(nnpdf10vfns.values[0], 1.5 * 1.5);
    EXPECT_EQ(nnpdf10vfns.values[1], 4.5 * 4.5);
    EXPECT_EQ(nnpdf10vfns.values[2], 173.0 * 173.0);
    EXPECT_EQ(nnpdf10vfns.values[3], 0.119);
    EXPECT_EQ(nnpdf10vfns.values[4], 90.0 * 90.0);

    // alpha_s of another slot leaves the blocks as the last init made them
    const auto before = nnpdf10vfns;
    // The result is dropped; the call is made for what it might do to the blocks.
    alphas(1, 5.0);
    EXPECT_EQ(std::memcmp(&before, &nnpdf10vfns, sizeof before), 0);
    EXPECT_EQ(nnpdf10evflags.values[0], 2);

    // the fit scale comes back through the Q2fit argument
    std::int32_t slot = 2;
    // Starting from 0 shows that the 2.5 checked below was written by the call.
    double eorder = 0.0, q2fit = 0.0;
    nnpdfint20init(&slot, &eorder, &q2fit);
    EXPECT_EQ(q2fit, 2.5);
    // and the latest evaluation's Q^2 is kept
    xf(1, 0.01, 7.0);
    // 7 * 7 is exactly 49 in floating point, so plain equality holds.
    EXPECT_EQ(nnpdf10evscale.values[1], 49.0);
}

// Everything a caller can see of slot 1 and of the shared blocks.
struct View {
    std::vector<double> values;
    std::int32_t member = 0, nmem = 0, ndef = 0, nrep10 = 0, nrep20 = 0;
    char name[16] = {};
    // Holds the flags and the vfns block whole, but just the first entry of evscale, because the
    // second follows the latest evaluation.
    unsigned char blocks[sizeof(nnpdf10evflags) + sizeof(nnpdf10vfns) + sizeof(double)] = {};

    bool operator==(const View& o) const {
        // The sizes are compared first, so memcmp never reads past the shorter vector. Comparing
        // bytes makes a NaN equal to the same NaN, which == on doubles would not.
        return values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0 &&
               member == o.member && nmem == o.nmem && ndef == o.ndef && nrep10 == o.nrep10 &&
               nrep20 == o.nrep20 && std::memcmp(name, o.name, sizeof name) == 0 &&
               std::memcmp(blocks, o.blocks, sizeof blocks) == 0;
    }
};

View view() {
    View v;
    // The densities are sampled at 4 x values times 3 scales, twelve points, ending at x = 1. The
    // evaluations run before the blocks are copied, so two views are taken after the same last
    // call.
    for (double x : {1e-6, 0.01, 0.3, 1.0})
        for (double Q : {1.0, 10.0, 1e4}) {
            const Densities f = xf(1, x, Q);
            v.values.insert(v.values.end(), f.begin(), f.end());
        }
    for (double Q : {2.0, 91.1876}) v.values.push_back(alphas(1, Q));
    std::int32_t slot = 1;
    getnmem(&slot, &v.member);
    // Slots count from 1 and the NAME arrays from 0, so slot 1 is entry 0.
    v.nmem = NAME.nmem[0];
    v.ndef = NAME.ndef[0];
    v.nrep10 = nnpdf10cnrep.nrep;
    v.nrep20 = nnpdf20cnrep.nrep;
    std::memcpy(v.name, NAME.name[0], sizeof v.name);
    unsigned char* b = v.blocks;
    // The three pieces are laid end to end; their sizes have to add up to the size declared for
    // View::blocks.
    std::memcpy(b, &nnpdf10evflags, sizeof nnpdf10evflags);
    std::memcpy(b + sizeof nnpdf10evflags, &nnpdf10vfns, sizeof nnpdf10vfns);
    std::memcpy(b + sizeof nnpdf10evflags + sizeof nnpdf10vfns, &nnpdf10evscale.values[0],
                sizeof(double));
    return v;
}

TEST(NnpdfSlots, LoadsAndSelectionsThatStopLeaveEverythingAsItWas) {
    testing::TempDir dir;
    Section good = standard_section(Kind::nnpdf10, 3);
    good.name = "GOOD";
    good.nmem = 3;
    load(1, write_section(dir, "good.QXgrid", good));
    select(1, 2);
    testing::CapturedOutput out;  // warnings and messages
    const View before = view();

    Section other = standard_section(Kind::nnpdf20, 1);
    other.name = "OTHER";
    other.alphas = 0.121;
    other.order_pdf = 0;
    std::string truncated = section_text(other);
    truncated.resize(truncated.size() - 500);
    Section no_members = other;
    no_members.nmem = -1;  // refused at read
    Section too_many_x = other;
    too_many_x.x.push_back(2.0);

    struct Case {
        const char* what;
        std::string path;
    };
    const Case loads[] = {
        {"a truncated file", dir.write("truncated.QXgrid", truncated)},
        {"a set without members", write_section(dir, "none.QXgrid", no_members)},
        {"too many x nodes", write_section(dir, "wide.QXgrid", too_many_x)},
    };
    {
        testing::StopsThrow throws;
        for (const Case& c : loads) {
            SCOPED_TRACE(c.what);
            EXPECT_THROW(load(1, c.path), frame::Stopped);
            EXPECT_TRUE(view() == before);
        }
        EXPECT_THROW(select(1, 4), frame::Stopped);  // above nmem, the replicas read
        EXPECT_TRUE(view() == before);
        EXPECT_THROW(select(1, 6), frame::Stopped);
        EXPECT_TRUE(view() == before);
    }
    // and the next good calls work
    select(1, 3);
    EXPECT_FALSE(view() == before);
    load(1, write_section(dir, "other.QXgrid", other));
    EXPECT_EQ(nnpdf20cnrep.nrep, 1);
    EXPECT_EQ(std::string(NAME.name[0], 5), "OTHER");
}

TEST(NnpdfSlots, ALoadThatStopsLeavesTheSharedBlocksAsTheyWere) {
    // Into a slot holding a set of another family, so that nothing of the
    // NNPDF backends is put back into it.
    const tools::Family* other = nullptr;
    for (const tools::Family& f : tools::families())
        if (!f.key.starts_with("nnpdf")) other = &f;
    if (other == nullptr) GTEST_SKIP() << "no family besides the NNPDF ones is built";
    testing::TempDir dir;
    tools::SetOptions options;
    const std::string path = dir.file("other.set");
    ASSERT_TRUE(tools::write_set(std::string(other->key), path, options));
    load(3, path);
    load(1, write_section(dir, "one.QXgrid", standard_section(Kind::nnpdf10, 2)));

    Section s = standard_section(Kind::nnpdf20, 4);
    s.nmem = -1;  // read up to NREP, then refused
    s.alphas = 0.13;
    s.order_pdf = 0;
    const std::string failing = write_section(dir, "none.QXgrid", s);
    const auto flags = nnpdf10evflags;
    const auto scale = nnpdf10evscale;
    const auto vfns = nnpdf10vfns;
    const std::int32_t nrep10 = nnpdf10cnrep.nrep, nrep20 = nnpdf20cnrep.nrep;
    {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(3, failing), frame::Stopped);
    }
    EXPECT_EQ(std::memcmp(&flags, &nnpdf10evflags, sizeof flags), 0);
    EXPECT_EQ(std::memcmp(&scale, &nnpdf10evscale, sizeof scale), 0);
    EXPECT_EQ(std::memcmp(&vfns, &nnpdf10vfns, sizeof vfns), 0);
    EXPECT_EQ(nnpdf10cnrep.nrep, nrep10);
    EXPECT_EQ(nnpdf20cnrep.nrep, nrep20);
}

}  // namespace
}  // namespace kelvor::nnpdftest
