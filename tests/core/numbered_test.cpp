// The numbered-set interface: set numbers through the set index, the slot a
// number's file is loaded into (reused while it holds the file, otherwise the
// next in turn), W50513, the density components, the statistics, and the
// index faults that must stop naming the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "kelvor/numbered.h"
#include "tests/support/testing.hpp"
#include "tools/set_writer.hpp"

namespace {

using kelvor::testing::CapturedOutput;
using kelvor::testing::TempDir;

// Small H1 sets in a set directory with its index; the environment points the
// library at the directory while the fixture lives.
class SetDirectory {
public:
    // The directory member is constructed before this body runs, so its path exists when the
    // variable is set. The final 1 makes setenv replace a value that is already there.
    SetDirectory() { setenv("KELVOR_PDFSETS_PATH", dir_.path().c_str(), 1); }
    // The body runs before the directory member is destroyed, so the variable is gone while the
    // directory is still there.
    ~SetDirectory() { unsetenv("KELVOR_PDFSETS_PATH"); }

    // Here members is the highest member number, so 2 gives members 0, 1 and 2. The entries in
    // extra override model settings such as xmin. Calling it again with the same file name
    // overwrites the file, which the reuse test depends on. EXPECT is used because gtest's ASSERT
    // macros need a function returning void.
    std::string set(const std::string& file, const std::string& name, int members,
                    const std::map<std::string, std::string>& extra = {}) const {
        kelvor::tools::SetOptions options;
        options.name = name;
        options.members = members;
        options.extra = extra;
        const std::string path = dir_.file(file);
        EXPECT_TRUE(kelvor::tools::write_set("h1", path, options));
        return path;
    }
    // The file name must be pdfsets.index, the name the library looks for in the set directory.
    std::string index(const std::string& text) const { return dir_.write("pdfsets.index", text); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

// pdfset with entry 1 = word, value entry 1 = number.
void select(double number, const char* word = "DEFAULT") {
    // This is the Fortran layout: twenty entries of twenty characters, padded with blanks and
    // without terminators.
    char parm[20][20];
    double value[20] = {};
    std::memset(parm, ' ', sizeof parm);
    // The word is copied without its terminating zero, so the rest of the entry stays blank. It
    // must not exceed 20 characters, or it would run into the next entry.
    std::memcpy(parm[0], word, std::strlen(word));
    value[0] = number;
    // The last argument is the length of one entry, 20, passed the way a Fortran compiler passes a
    // string length.
    pdfset(&parm[0][0], value, sizeof parm[0]);
}

// Slots count from 1 and the array from 0. The name is a 16-character field without a terminator,
// so the length is given and the text is cut at the first blank; a name that fills the field has
// no blank and comes back whole.
std::string slot_name(int nset) {
    std::string n(NAME.name[nset - 1], 16);
    return n.substr(0, n.find(' '));
}

int current_member(int nset) {
    // Starting from -1 means that an output left unwritten cannot pass for a member number.
    std::int32_t s = nset, m = -1;
    getnmem(&s, &m);
    return m;
}

// The slot pdfset selected last: the one pftopdg evaluates, which makes it
// the current slot.
int selected_slot() {
    // The evaluation has to come before getnset, which reports the current slot. It also adds to
    // the statistics, so the statistics test does not use this helper.
    double x = 0.02, Q = 7.0, f[13];
    pftopdg(&x, &Q, f);
    std::int32_t n = 0;
    getnset(&n);
    return n;
}

// The three slots form a ring: 1 leads to 2, 2 to 3, and 3 back to 1.
int next_in_turn(int place) { return place % 3 + 1; }

// The slot is asked for and not assumed, because earlier tests in the same process may already
// have moved the turn on.
TEST(Numbered, SelectsTheIndexedMemberAndSplitsItsDensities) {
    SetDirectory d;
    d.set("a.set", "SetA", 2);
    d.set("b.set", "SetB", 0);
    d.index("100-102 a.set\n200 b.set\n");
    // The member is the offset into the indexed range: 101 in 100-102 selects member 101 - 100 =
    // 1.
    select(101);
    const int place = selected_slot();
    ASSERT_GE(place, 1);
    EXPECT_EQ(slot_name(place), "SetA");
    EXPECT_EQ(current_member(place), 1);

    for (double x : {1e-3, 0.05, 0.4}) {
        for (double Q : {2.0, 30.0}) {
            std::int32_t n = place;
            double f[13], g[13];
            evolvepdfm(&n, &x, &Q, f);
            pftopdg(&x, &Q, g);
            // Both calls evaluate the same slot and member, so the results must agree exactly and
            // no tolerance is allowed.
            for (int k = 0; k < 13; ++k) EXPECT_EQ(g[k], f[k]) << "flavour " << k - 6;
            double c[9];
            structm(&x, &Q, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
            // The photon interface takes two more inputs, but for this set its nine components
            // must equal those of structm.
            double p2 = 1.0, p[9];
            std::int32_t ip2 = 2;
            structp(&x, &Q, &p2, &ip2, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                    &p[8]);
            // u valence, d valence, ubar, dbar, s, c, b, t, g
            const double expected[9] = {f[8] - f[4], f[7] - f[5], f[4],  f[5], f[9],
                                        f[10],       f[11],       f[12], f[6]};
            // Index k holds flavour k - 6, with the gluon at 6. So u is f[8] and ubar f[4], and
            // their difference is the u valence; d and dbar are f[7] and f[5]. The sea components
            // are the antiquark entries themselves.
            for (int k = 0; k < 9; ++k) {
                EXPECT_EQ(c[k], expected[k]) << "component " << k << " at x " << x;
                EXPECT_EQ(p[k], expected[k]) << "photon-interface component " << k;
            }
        }
    }
}

TEST(Numbered, ReusesTheSlotHoldingTheFileWithoutReloadingIt) {
    SetDirectory d;
    d.set("a.set", "SetA", 2);
    d.set("b.set", "SetB", 0);
    d.index("100-102 a.set\n200 b.set\n");
    select(100);
    const int place = selected_slot();
    // The file changes on disk; a reload would show the new name.
    d.set("a.set", "Changed", 2);
    // Number 102 is another member of the file already held, so the slot stays and the member
    // moves to 2. The old name still showing proves that the file was not read again.
    select(102);
    EXPECT_EQ(selected_slot(), place);
    EXPECT_EQ(slot_name(place), "SetA");
    EXPECT_EQ(current_member(place), 2);
    // "DEFAULT" in any case, blank-padded
    select(101, "default");
    EXPECT_EQ(current_member(place), 1);
    // The reuse above took no turn, so the first new file goes into the slot right after the one
    // holding a.set.
    select(200);
    EXPECT_EQ(selected_slot(), next_in_turn(place));
    EXPECT_EQ(slot_name(next_in_turn(place)), "SetB");
}

// Replacement goes strictly by turn and takes no account of which slot was used last. The slot
// numbers are relative to wherever the first file lands.
TEST(Numbered, NewFilesGoIntoTheSlotsInTurn) {
    SetDirectory d;
    for (const char* n : {"A", "B", "C", "D"})
        d.set(std::string(n) + ".set", std::string("Set") + n, 0);
    d.index("# four sets\n1 A.set\n2 B.set\n3 C.set\n4 D.set\n");
    select(1);
    const int first = selected_slot();
    select(2);
    select(3);
    EXPECT_EQ(slot_name(first), "SetA");
    EXPECT_EQ(slot_name(next_in_turn(first)), "SetB");
    EXPECT_EQ(slot_name(next_in_turn(next_in_turn(first))), "SetC");
    // back and forth among the three: no slot changes
    select(1);
    select(3);
    EXPECT_EQ(selected_slot(), next_in_turn(next_in_turn(first)));
    EXPECT_EQ(slot_name(first), "SetA");
    // a fourth file replaces the first, and then the first the second
    select(4);
    // Set 1 was selected more recently than set 2, so replacement by least recent use would have
    // dropped SetB here. By turn it is SetA that goes.
    EXPECT_EQ(selected_slot(), first);
    EXPECT_EQ(slot_name(first), "SetD");
    // The file of set 1 is no longer in a slot, so it is loaded again as a new file and takes the
    // next turn, over SetB. SetC keeps its place.
    select(1);
    EXPECT_EQ(selected_slot(), next_in_turn(first));
    EXPECT_EQ(slot_name(next_in_turn(first)), "SetA");
    EXPECT_EQ(slot_name(next_in_turn(next_in_turn(first))), "SetC");

    CapturedOutput out;
    // Without a slot argument the description comes from the current slot, which the last
    // selected_slot call set to the one holding SetA; getdescm is asked for the slot holding SetD.
    // Both files come from the same writer, so the same two lines appear twice.
    getdesc();
    std::int32_t place = first;
    getdescm(&place);
    EXPECT_EQ(out.text(),
              " Synthetic H1-type grid set written by kelvor-mkset\n"
              " from the reference model; not a fit to data.\n"
              " Synthetic H1-type grid set written by kelvor-mkset\n"
              " from the reference model; not a fit to data.\n");
}

// The expected 1.0 for the first set's xmax and 1e5 for the second set's q2max are the writer's
// own values, since those keys are not overridden.
TEST(Numbered, W50513HoldsTheRangesOfTheSelectedSet) {
    SetDirectory d;
    d.set("a.set", "SetA", 0, {{"xmin", "1e-5"}, {"q2min", "2"}, {"q2max", "1e6"}});
    d.set("b.set", "SetB", 0, {{"xmin", "1e-3"}, {"xmax", "0.9"}, {"q2min", "5"}});
    d.index("1 a.set\n2 b.set\n");
    struct Case {
        double number, xmin, xmax, q2min, q2max;
    };
    // The third case goes back to set 1, which is still in its slot. The block must therefore be
    // refilled on every selection and not just when a file is loaded.
    for (const Case& c : {Case{1, 1e-5, 1.0, 2.0, 1e6}, Case{2, 1e-3, 0.9, 5.0, 1e5},
                          Case{1, 1e-5, 1.0, 2.0, 1e6}}) {
        // No evaluation comes between the selection and the checks, so pdfset itself has to fill
        // the block.
        select(c.number);
        // the H1 header states its nodes as written, in six digits (ln x for x)
        EXPECT_NEAR(W50513.xmin, c.xmin, 1e-4 * c.xmin) << "set " << c.number;
        EXPECT_NEAR(W50513.xmax, c.xmax, 1e-4 * c.xmax) << "set " << c.number;
        EXPECT_NEAR(W50513.q2min, c.q2min, 1e-4 * c.q2min) << "set " << c.number;
        EXPECT_NEAR(W50513.q2max, c.q2max, 1e-4 * c.q2max) << "set " << c.number;
    }
}

TEST(Numbered, IndexCommentsBlanksAndPaths) {
    SetDirectory d;
    std::filesystem::create_directories(d.dir().path() / "sub");
    d.set("sub/e.set", "SetE", 1);
    TempDir elsewhere;
    kelvor::tools::SetOptions options;
    options.name = "SetF";
    ASSERT_TRUE(kelvor::tools::write_set("h1", elsewhere.file("f.set"), options));
    // One index covers the accepted layouts: empty lines, an indented comment, tabs before and
    // between the fields, a comment after the file name, a single number in place of a range, and
    // a carriage return at the line end that must not become part of the file name.
    d.index("\n   # a comment line\n\t10-11\tsub/e.set   # the rest is a comment\n\n20 " +
            elsewhere.file("f.set") + "\r\n");
    // A relative path is taken from the set directory, subdirectories included. Number 11 in 10-11
    // is member 1.
    select(11);
    EXPECT_EQ(slot_name(selected_slot()), "SetE");
    EXPECT_EQ(current_member(selected_slot()), 1);
    select(20);
    EXPECT_EQ(slot_name(selected_slot()), "SetF");
}

TEST(Numbered, StatisticsCountTheEvaluationsAndTheirRanges) {
    SetDirectory d;
    d.set("a.set", "SetA", 0, {{"xmin", "1e-4"}, {"q2min", "1"}, {"q2max", "1e5"}});
    d.index("7 a.set\n");
    // The counters belong to the whole process and other tests add to them, so the checks below
    // compare differences against this copy.
    const kelvor_zepglsta_block before = zepglsta;
    select(7);
    double f[13], c[9];
    struct Point {
        double x, Q;
    };
    // inside; x below; x above; Q^2 below; Q^2 above and the extremes of both
    for (Point p : {Point{0.1, 10}, Point{1e-300, 10}, Point{0.5, 10}, Point{0.1, 0.5},
                    Point{1.5, 1e200}}) {
        pftopdg(&p.x, &p.Q, f);
    }
    double x = 0.3, Q = 20.0;
    // One structm call counts as one evaluation, which makes six together with the five points
    // above. Its point lies inside both ranges.
    structm(&x, &Q, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
    const double* v = zepglsta.values;
    const double* b = before.values;
    EXPECT_EQ(v[0] - b[0], 6.0);  // evaluations
    // The limits are x from 1e-4 to 1 and Q^2 from 1 to 1e5. The point with Q = 0.5 has Q^2 = 0.25
    // and falls below, while the last point is above in x and in Q^2 and so adds to two counters
    // although it is one evaluation.
    EXPECT_EQ(v[1] - b[1], 1.0);  // x below
    EXPECT_EQ(v[2] - b[2], 1.0);  // x above
    EXPECT_EQ(v[3] - b[3], 1.0);  // Q^2 below
    EXPECT_EQ(v[4] - b[4], 1.0);  // Q^2 above
    // Words 5 and 6 are the smallest and largest x asked so far, not counts, so they are compared
    // directly. The test picks extreme values that other tests do not go beyond.
    EXPECT_EQ(v[5], 1e-300);
    EXPECT_EQ(v[6], 1.5);
    EXPECT_EQ(v[8], 1e200 * 1e200);  // +inf: still the largest asked
    EXPECT_EQ(v[9] - b[9], 1.0);     // sets selected

    CapturedOutput out;
    pdfsta();
    const std::string text = out.text();
    // The report prints totals for the process, so the expected text is built from the current
    // counter and not from the difference of 1. Counts are stored as doubles and converted for the
    // integer format.
    EXPECT_NE(text.find(" x below the selected set's range: " +
                        kelvor::frame::free_integer(static_cast<std::int32_t>(v[1]))),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" x from  " + kelvor::frame::free_real(1e-300) + "  to  " +
                        kelvor::frame::free_real(1.5)),
              std::string::npos)
        << text;
}

TEST(Numbered, AFailedSelectionLeavesTheSelectionAsItWas) {
    SetDirectory d;
    d.set("a.set", "SetA", 1);
    d.set("b.set", "SetB", 0);
    d.set("c.set", "SetC", 0);
    d.index("1-2 a.set\n3 b.set\n4 missing.set\n5-6 c.set\n");
    select(2);
    const int place = selected_slot();
    const kelvor_w50513_block range = W50513;
    const std::string next_name = slot_name(next_in_turn(place));
    double x = 0.01, Q = 5.0, before[13], after[13];
    pftopdg(&x, &Q, before);
    {
        kelvor::testing::StopsThrow stops;
        CapturedOutput quiet;
        EXPECT_THROW(select(99), kelvor::frame::Stopped);
        EXPECT_THROW(select(4), kelvor::frame::Stopped);  // the file is not there
        EXPECT_THROW(select(2.5), kelvor::frame::Stopped);
        EXPECT_THROW(select(6), kelvor::frame::Stopped);  // c.set lacks member 1
    }
    EXPECT_EQ(slot_name(next_in_turn(place)), next_name) << "c.set stayed loaded";
    pftopdg(&x, &Q, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&range, &W50513, sizeof range), 0);
    EXPECT_EQ(current_member(place), 1);
    // the failed load took no turn: the next new file goes where it would have
    select(3);
    EXPECT_EQ(selected_slot(), next_in_turn(place));
}

// alpha_s through alphaspdf answers the set pdfset selected, whichever slot it
// is in.
TEST(Numbered, AlphaspdfAnswersTheSelectedSet) {
    SetDirectory d;
    kelvor::tools::SetOptions lo;
    lo.name = "LO";
    // The sets must differ in their alpha_s order, so that an answer taken from the wrong slot can
    // differ.
    lo.order_alphas = 0;
    ASSERT_TRUE(kelvor::tools::write_set("h1", d.dir().file("lo.set"), lo));
    d.set("nlo.set", "NLO", 0);
    d.index("1 lo.set\n2 nlo.set\n");
    double mz = 91.18;
    // Going back to set 1 selects a slot loaded earlier, so the answer has to follow the selection
    // and not the latest load.
    for (double number : {1.0, 2.0, 1.0}) {
        select(number);
        std::int32_t place = selected_slot();
        EXPECT_EQ(alphaspdf(&mz), alphaspdfm(&place, &mz)) << "set " << number;
    }
}

// The calls without a slot, of the C and the C++ interface alike, answer the
// set pdfset selected last.
TEST(Numbered, SlotlessCallsOfBothInterfacesAnswerTheSetSelectedLast) {
    SetDirectory d;
    d.set("h.set", "SetH", 1);
    kelvor::tools::SetOptions m;
    m.name = "SetM";
    m.members = 2;
    ASSERT_TRUE(kelvor::tools::write_set("mstw", d.dir().file("m.set"), m));
    d.index("1-2 h.set\n3-5 m.set\n");
    select(1);
    const int first = selected_slot();
    select(4);
    const int second = selected_slot();
    ASSERT_NE(first, second);
    ASSERT_NE(KELVOR::getDescription(first), KELVOR::getDescription(second));

    std::int32_t mem = 0, n = -1;
    double xmin = 0, xmax = 0, q2min = 0, q2max = 0;
    getxmin(&mem, &xmin);
    getxmax(&mem, &xmax);
    getq2min(&mem, &q2min);
    getq2max(&mem, &q2max);
    const double c_ranges[] = {xmin, xmax, q2min, q2max};
    const double cxx_ranges[] = {KELVOR::getXmin(), KELVOR::getXmax(), KELVOR::getQ2min(),
                                 KELVOR::getQ2max()};
    const double w50513[] = {W50513.xmin, W50513.xmax, W50513.q2min, W50513.q2max};
    const double of_second[] = {KELVOR::getXmin(second), KELVOR::getXmax(second),
                                KELVOR::getQ2min(second), KELVOR::getQ2max(second)};
    const double of_first[] = {KELVOR::getXmin(first), KELVOR::getXmax(first),
                               KELVOR::getQ2min(first), KELVOR::getQ2max(first)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cxx_ranges[k], c_ranges[k]) << "range value " << k;
        EXPECT_EQ(w50513[k], c_ranges[k]) << "range value " << k;
        EXPECT_EQ(of_second[k], c_ranges[k]) << "range value " << k;
    }
    EXPECT_FALSE(std::equal(of_first, of_first + 4, of_second)) << "the two sets share their ranges";
    EXPECT_EQ(KELVOR::getDescription(), KELVOR::getDescription(second));
    numberpdf(&n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(KELVOR::numberPDF(), n);

    double x = 0.02, Q = 7.0, f[13], g[13];
    evolvepdf(&x, &Q, f);
    pftopdg(&x, &Q, g);
    const KELVOR::Densities h = KELVOR::xfx(x, Q);
    EXPECT_EQ(std::memcmp(f, h.data(), sizeof f), 0);
    EXPECT_EQ(std::memcmp(g, h.data(), sizeof g), 0);
    std::int32_t place = second;
    EXPECT_EQ(KELVOR::alphasPDF(Q), alphaspdf(&Q));
    EXPECT_EQ(KELVOR::alphasPDF(Q), alphaspdfm(&place, &Q));
}

// The message is a pattern, which is why the literal brackets are escaped and .* stands for the
// directory.
struct IndexFault {
    const char* what;
    const char* index;  // nullptr: no index file
    double number;
    const char* word;
    const char* message;
};

class NumberedFaults : public ::testing::TestWithParam<IndexFault> {};

// The set file holds members 0 and 1, which the case about a missing member relies on. A null
// index leaves the directory without an index file, unlike an empty string, which would write an
// empty one.
TEST_P(NumberedFaults, StopNamingTheIndex) {
    SetDirectory d;
    d.set("a.set", "SetA", 1);
    if (GetParam().index) d.index(GetParam().index);
    KELVOR_EXPECT_STOP(select(GetParam().number, GetParam().word), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedFaults,
    ::testing::Values(
        IndexFault{"missing index", nullptr, 1, "DEFAULT",
                   "pdfset: cannot open the set index .*/pdfsets.index"},
        IndexFault{"unknown number", "1-2 a.set\n", 3, "DEFAULT",
                   "pdfset: set number 3 is not in the set index .*/pdfsets.index"},
        IndexFault{"line without a file", "1 a.set\n\n5\n", 1, "DEFAULT",
                   "pdfsets.index:3: expected 'FIRST\\[-LAST\\] FILE', found '5'"},
        IndexFault{"number that is no number", "# sets\nx1 a.set\n", 1, "DEFAULT",
                   "pdfsets.index:2: expected 'FIRST\\[-LAST\\] FILE', found 'x1 a.set'"},
        IndexFault{"negative number", "-1 a.set\n", 1, "DEFAULT",
                   "pdfsets.index:1: expected 'FIRST\\[-LAST\\] FILE'"},
        IndexFault{"open range", "1- a.set\n", 1, "DEFAULT",
                   "pdfsets.index:1: expected 'FIRST\\[-LAST\\] FILE'"},
        IndexFault{"range backwards", "5-1 a.set\n", 1, "DEFAULT",
                   "pdfsets.index:1: the range 5-1 runs backwards"},
        IndexFault{"overlapping ranges", "1-5 a.set\n7 a.set\n5-6 a.set\n", 1, "DEFAULT",
                   "pdfsets.index:3: its numbers overlap those of line 1"},
        IndexFault{"member the file lacks", "10-12 a.set\n", 12, "DEFAULT",
                   "pdfsets.index:1: set number 12 selects member 2 of a.set, which holds "
                   "members 0..1"},
        IndexFault{"file not there", "1 gone.set\n", 1, "DEFAULT", "gone.set"},
        IndexFault{"parameter other than DEFAULT", "1 a.set\n", 1, "NPTYPE",
                   "pdfset: parameter 'NPTYPE' is not known"},
        IndexFault{"fractional number", "1 a.set\n", 1.5, "DEFAULT",
                   "pdfset: the set number 1.5 is not a whole number"},
        IndexFault{"negative set number", "1 a.set\n", -1, "DEFAULT",
                   "pdfset: the set number -1 is not a whole number"}),
    kelvor::testing::CaseName{});

}  // namespace
