// The read operations: the counts they record, the node-count warnings and
// refusals, NREP = 0, member counts the section does not hold, reading
// failures, and sets of more than 100 replicas held in storage of their own
// size.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "kelvor/set.h"
#include "nnpdf/store.hpp"
#include "tests/nnpdf/nnpdf_sets.hpp"

namespace kelvor::nnpdftest {
namespace {

using testing::split_lines, testing::joined;

Section place_section(Kind kind, int nrep) {
    Section s = standard_section(kind, nrep);
    // Place values are whole numbers, so they pass through the file text exactly, and the digits
    // of a wrong one tell which member and node it came from.
    s.value = place_value;
    return s;
}

// Member m's values at a few nodes, as place values say they are.
void expect_member(int slot, Kind kind, int m) {
    const std::vector<double> x = standard_x(kind), q2 = standard_q2();
    const int n = grid_x_nodes(kind);
    // Two opposite corners and an inner node reveal a wrong stride in a member's grid. At a node
    // the interpolation must give the stored value, and sqrt returns the exact Q behind
    // standard_q2, so the comparison needs no tolerance. The caller has to select member m first.
    for (auto [i, j] : {std::pair{0, 0}, {n - 1, 49}, {n / 3, 17}}) {
        const Densities f = xf(slot, x[static_cast<std::size_t>(i)], std::sqrt(q2[static_cast<std::size_t>(j)]));
        for (int p = 0; p < 13; ++p)
            ASSERT_EQ(f[p], place_value(m, i, j, p)) << "slot " << slot << ", member " << m
                                                     << ", node " << i << ", " << j;
    }
}

TEST(NnpdfRead, RecordsTheCountsOfTheSection) {
    testing::TempDir dir;
    Section s = place_section(Kind::nnpdf10, 3);
    s.ndef = 7;
    load(2, write_section(dir, "ten.QXgrid", s));
    EXPECT_EQ(NAME.nmem[1], 3);
    EXPECT_EQ(NAME.ndef[1], 7);
    EXPECT_EQ(nnpdf10cnrep.nrep, 3);
    std::int32_t slot = 2, n = -1;
    numberpdfm(&slot, &n);
    EXPECT_EQ(n, 3);

    Section t = place_section(Kind::nnpdf20, 2);
    // With NMEM 1 and NREP 2 a mix-up of the two counts shows: NMEM is recorded per slot, NREP per
    // kind of set.
    t.nmem = 1;
    load(3, write_section(dir, "twenty.QXgrid", t));
    EXPECT_EQ(NAME.nmem[2], 1);
    EXPECT_EQ(nnpdf20cnrep.nrep, 2);
    EXPECT_EQ(nnpdf10cnrep.nrep, 3);  // the counts are kept apart
    select(3, 1);
    expect_member(3, Kind::nnpdf20, 1);
}

struct CountCase {
    const char* what;
    Kind kind;
    int nx;       // x nodes written (and NX)
    int nq2;      // Q^2 nodes written (and NQ2)
    const char* output;  // "PATH" stands for the file
    bool loads;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }
};

class NnpdfNodeCounts : public ::testing::TestWithParam<CountCase> {};

// Cuts the list to n nodes or extends it by factors of 1.5, which keeps it ascending: x goes on
// from 1 to 1.5 and 2.25. Extending needs at least one node to start from.
std::vector<double> first_nodes(std::vector<double> nodes, int n) {
    while (static_cast<int>(nodes.size()) < n) nodes.push_back(nodes.back() * 1.5);
    nodes.resize(static_cast<std::size_t>(std::max(n, 0)));
    return nodes;
}

TEST_P(NnpdfNodeCounts, WarnOrRefuse) {
    const CountCase& c = GetParam();
    testing::TempDir dir;
    Section s = place_section(c.kind, 0);
    // The numbers of nodes written match the counts, so the file stays consistent and the test
    // turns on the unusual count alone.
    s.x = first_nodes(s.x, c.nx);
    s.nx = c.nx;
    s.q2 = first_nodes(s.q2, c.nq2);
    s.nq2 = c.nq2;
    const std::string path = write_section(dir, "counts.QXgrid", s);
    std::string expected = c.output;
    for (std::size_t at; (at = expected.find("PATH")) != std::string::npos;) expected.replace(at, 4, path);

    testing::CapturedOutput out;
    // A stop becomes an exception here, so a refused load comes back to the test and its output
    // can be compared as a whole.
    testing::StopsThrow throws;
    if (c.loads) {
        load(1, path);
        // The storage follows the kind and not NX: an nnpdf10 member takes 60 * 50 * 13 doubles,
        // 312000 bytes, also when NX is 0 or 100.
        EXPECT_EQ(nnpdf::grid_store.get(1)->grid.bytes(),
                  std::size_t{8} * static_cast<std::size_t>(grid_x_nodes(c.kind)) * 50 * 13);
    } else {
        EXPECT_THROW(load(1, path), frame::Stopped);
    }
    EXPECT_EQ(out.text(), expected);
}

// The cases lie on both sides of the capacity of 100 x nodes and 50 Q^2 nodes. A count that
// differs from the usual one but fits draws the warning and loads; one more than fits draws the
// warning and then the refusal. The x capacity is not the 60 of the kind, so nnpdf10 with NX = 100
// loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, NnpdfNodeCounts,
    ::testing::Values(
        CountCase{"nnpdf10 as expected", Kind::nnpdf10, 60, 50, "", true},
        CountCase{"nnpdf20 as expected", Kind::nnpdf20, 100, 50, "", true},
        CountCase{"nnpdf10 NX 61", Kind::nnpdf10, 61, 50,
                  " WARNING CHANGE NX ACCORDING TO .QXgrid\n", true},
        CountCase{"nnpdf10 NX 100", Kind::nnpdf10, 100, 50,
                  " WARNING CHANGE NX ACCORDING TO .QXgrid\n", true},
        CountCase{"nnpdf20 NX 60", Kind::nnpdf20, 60, 50,
                  " WARNING CHANGE NX ACCORDING TO .QXgrid\n", true},
        CountCase{"nnpdf10 NX 0", Kind::nnpdf10, 0, 50,
                  " WARNING CHANGE NX ACCORDING TO .QXgrid\n", true},
        CountCase{"nnpdf20 NQ2 49", Kind::nnpdf20, 100, 49,
                  " WARNING CHANGE NQ2 ACCORDING TO .QXgrid\n", true},
        CountCase{"nnpdf10 NX 101", Kind::nnpdf10, 101, 50,
                  " WARNING CHANGE NX ACCORDING TO .QXgrid\n"
                  " nnpdfintread: PATH: NX = 101, but a slot holds at most 100 nodes\n",
                  false},
        CountCase{"nnpdf20 NQ2 51", Kind::nnpdf20, 100, 51,
                  " WARNING CHANGE NQ2 ACCORDING TO .QXgrid\n"
                  " nnpdfint20read: PATH: NQ2 = 51, but a slot holds at most 50 nodes\n",
                  false}),
    testing::CaseName{});

TEST(NnpdfRead, SixtyOneXNodesStillReadGridsOfSixty) {
    testing::TempDir dir;
    Section s = standard_section(Kind::nnpdf10, 1);
    s.x.push_back(1.5);  // node 61: read, but no grid column and no part in evaluation
    s.xmax = 10.0;
    const std::string path = write_section(dir, "sixty-one.QXgrid", s);
    const Parsed parsed = parse_section(path, Kind::nnpdf10);
    ASSERT_EQ(parsed.nx, 61);
    {
        testing::CapturedOutput out;
        load(1, path);
        EXPECT_EQ(out.text(), " WARNING CHANGE NX ACCORDING TO .QXgrid\n");
    }
    select(1, 1);
    EXPECT_EQ(xf(1, parsed.x[59], 10.0)[6], as_written(parsed, 1, 6, parsed.x[59], 10.0, 57, q2_window(parsed, 10.0, Kind::nnpdf10)));
    // If 61 nodes were searched, x = 1.6 would lie past the last one and the window would start at
    // 58. With 60 it stays at 57, also for points beyond x = 1.
    for (double x : {0.99, 1.2, 1.6}) {
        SCOPED_TRACE(x);
        const int q0 = q2_window(parsed, 10.0, Kind::nnpdf10);
        ASSERT_EQ(x_window(parsed, x), 57);
        EXPECT_EQ(xf(1, x, 10.0)[6], as_written(parsed, 1, 6, x, 10.0, 57, q0));
    }
    // the last member's values are where 60 x 50 statements a member put them
    const double Q = std::sqrt(parsed.q2[49]);
    // If the reader took 61 x nodes to a member, member 1 would start 50 lines too late and this
    // last corner would lie past the data.
    EXPECT_EQ(xf(1, parsed.x[59], Q)[12], parsed.value(1, 59, 49, 12));
}

TEST(NnpdfRead, NrepZeroReadsMemberZeroOnly) {
    testing::TempDir dir;
    Section s = place_section(Kind::nnpdf20, 0);
    s.nmem = 0;
    load(1, write_section(dir, "zero.QXgrid", s));
    EXPECT_EQ(nnpdf20cnrep.nrep, 0);
    expect_member(1, Kind::nnpdf20, 0);
    EXPECT_EQ(nnpdf::grid_store.get(1)->grid.bytes(), std::size_t{8} * 100 * 50 * 13);
}

// The first record's nmem is what a caller may select: it must be a replica
// the section holds, and NREP must be what the section holds. A count that is
// not is refused at read, naming the file and the count, before anything is
// sized by it; the slot keeps what it held.
struct MemberCountCase {
    const char* what;
    Kind kind;
    int nmem;
    int nrep;          // NREP written
    int grids;         // member grids written
    const char* refusal;  // after "PREFIXread: PATH"; empty: the set loads
    friend void PrintTo(const MemberCountCase& c, std::ostream* os) { *os << c.what; }
};

class NnpdfMemberCounts : public ::testing::TestWithParam<MemberCountCase> {};

TEST_P(NnpdfMemberCounts, AreRefusedAtReadUnlessTheSectionHoldsThem) {
    const MemberCountCase& c = GetParam();
    testing::TempDir dir;
    load(1, write_section(dir, "held.QXgrid", place_section(Kind::nnpdf10, 2)));
    select(1, 2);
    Section s = place_section(c.kind, c.nrep);
    s.nmem = c.nmem;
    s.grid_members = c.grids;
    const std::string text = section_text(s);
    const std::string path = dir.write("counts.QXgrid", text);
    const std::string prefix = c.kind == Kind::nnpdf10 ? "nnpdfintread" : "nnpdfint20read";
    std::string refusal = c.refusal;
    // LINE: the line after the file's last
    const std::string line = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
    if (const std::size_t at = refusal.find("LINE"); at != std::string::npos) refusal.replace(at, 4, line);

    testing::CapturedOutput out;
    if (refusal.empty()) {
        load(1, path);
        std::int32_t slot = 1, n = -1;
        numberpdfm(&slot, &n);
        EXPECT_EQ(n, c.nmem);
        select(1, c.nmem);
        expect_member(1, c.kind, c.nmem);
        kelvor_set* set = kelvor_open(path.c_str());
        ASSERT_NE(set, nullptr) << kelvor_error();
        EXPECT_EQ(kelvor_members(set), c.nmem + 1);
        kelvor_close(set);
        return;
    }
    {
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, path), frame::Stopped);
    }
    EXPECT_EQ(out.text(), " " + prefix + ": " + path + refusal + "\n");
    EXPECT_EQ(kelvor_open(path.c_str()), nullptr);
    EXPECT_EQ(std::string(kelvor_error()), prefix + ": " + path + refusal);
    // the slot keeps its set
    EXPECT_EQ(NAME.nmem[0], 2);
    EXPECT_EQ(nnpdf10cnrep.nrep, 2);
    expect_member(1, Kind::nnpdf10, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NnpdfMemberCounts,
    ::testing::Values(
        MemberCountCase{"as many as the replicas", Kind::nnpdf10, 3, 3, 4, ""},
        MemberCountCase{"fewer than the replicas", Kind::nnpdf20, 1, 3, 4, ""},
        MemberCountCase{"member 0 alone", Kind::nnpdf20, 0, 0, 1, ""},
        MemberCountCase{"the largest count over three replicas", Kind::nnpdf10, 2147483647, 3, 4,
                        ": nmem = 2147483647, but the section holds the replicas 0..3 only"},
        MemberCountCase{"one more than the replicas", Kind::nnpdf20, 4, 3, 4,
                        ": nmem = 4, but the section holds the replicas 0..3 only"},
        MemberCountCase{"a negative count", Kind::nnpdf10, -1, 2, 3, ": nmem = -1 is negative"},
        MemberCountCase{"the most negative count", Kind::nnpdf20, -2147483647 - 1, 2, 3,
                        ": nmem = -2147483648 is negative"},
        MemberCountCase{"no replicas", Kind::nnpdf10, 0, -1, 0,
                        ": nmem = 0, but the section holds no replicas (NREP = -1)"},
        MemberCountCase{"NREP the largest count over three grids", Kind::nnpdf20, 2, 2147483647, 3,
                        ":LINE: NREP = 2147483647, but the section ends before the grid of member 3"},
        MemberCountCase{"NREP one more than the grids", Kind::nnpdf10, 0, 1, 1,
                        ":LINE: NREP = 1, but the section ends before the grid of member 1"}),
    testing::CaseName{});

TEST(NnpdfReadDeathTest, ReadingFailuresNameTheFileAndLine) {
    testing::TempDir dir;
    const std::vector<std::string> good = split_lines(section_text(standard_section(Kind::nnpdf10, 1)));
    int first = 0;  // line number of "nmem ndef"
    for (std::size_t n = 0; n < good.size(); ++n)
        if (good[n] == "section") first = static_cast<int>(n) + 2;
    ASSERT_GT(first, 0);
    const int grids = first + 1 + 1 + 60 + 1 + 1 + 50 + 1;  // first grid line

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string where;  // line number(s) the message may name
        std::string expected;
    };
    std::vector<Case> cases;
    {
        auto lines = good;
        lines.resize(lines.size() - 10);
        const std::size_t n = lines.size();
        cases.push_back({"the last member cut short", lines,
                         "(" + std::to_string(n) + "|" + std::to_string(n + 1) + ")",
                         "expected a real for item 1 of 13, found end of file"});
    }
    {
        auto lines = good;
        const int at = grids + 3000 + 41;  // member 1
        std::string& l = lines[static_cast<std::size_t>(at - 1)];
        const std::size_t third = l.find(' ', l.find(' ') + 1) + 1;
        l.replace(third, l.find(' ', third) - third, "1.2x3");
        cases.push_back({"a value that is not a number", lines, std::to_string(at),
                         "expected a real for item 3 of 13, found '1\\.2x3'"});
    }
    {
        auto lines = good;
        lines[static_cast<std::size_t>(first)] = "sixty";
        cases.push_back({"NX not a number", lines, std::to_string(first + 1),
                         "expected an integer for item 1 of 1, found 'sixty'"});
    }
    {
        auto lines = good;
        lines.resize(static_cast<std::size_t>(grids - 1));  // ends after NREP
        cases.push_back({"no grids after NREP", lines, std::to_string(grids),
                         "NREP = 1, but the section ends before the grid of member 0"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.QXgrid", joined(c.lines));
        testing::expect_load_fails(path, path + ":" + c.where + ": " + c.expected);
    }
}

TEST(NnpdfRead, HoldsMoreThanAHundredReplicasInStorageOfTheirOwn) {
    testing::TempDir dir;
    load(1, write_section(dir, "big.QXgrid", place_section(Kind::nnpdf10, 120)));
    load(2, write_section(dir, "small.QXgrid", place_section(Kind::nnpdf20, 2)));
    load(3, write_section(dir, "mid.QXgrid", place_section(Kind::nnpdf10, 101)));
    EXPECT_EQ(nnpdf::grid_store.get(1)->grid.bytes(), std::size_t{8} * 121 * 60 * 50 * 13);
    // Slots lie 101 entries apart in the pool numbering that qx_jspline takes, so members 100 and
    // 101 stand on either side of that size, and 120 is the last member.
    for (int m : {0, 100, 101, 120}) {
        select(1, m);
        expect_member(1, Kind::nnpdf10, m);
    }
    for (int m : {0, 2}) {
        select(2, m);
        expect_member(2, Kind::nnpdf20, m);
    }
    select(3, 101);
    expect_member(3, Kind::nnpdf10, 101);
    // Slot 1 is evaluated without a new select: it must still hold member 120 although two other
    // slots have been used since.
    expect_member(1, Kind::nnpdf10, 120);
}

}  // namespace
}  // namespace kelvor::nnpdftest
