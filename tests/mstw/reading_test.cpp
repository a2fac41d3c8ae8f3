// Reading the section: every member and its header values, sets above 40
// members, and the refusals with their messages and exit status 1.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"
#include "mstw/storage.hpp"
#include "tests/mstw/mstw_sets.hpp"

namespace kelvor::testing {
namespace {

// The tests write a good set, edit its lines as text and load the result. lines_of drops the line
// ends and rewrite puts one back after each line, so unedited lines keep their numbers, which the
// expected messages quote.
class ReadingTest : public ::testing::Test {
protected:
    static std::vector<std::string> lines_of(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // the index of the section's first line ("nmem ndef")
    static std::size_t section_start(const std::vector<std::string>& lines) {
        // Without a line that is exactly "section" the result is at or past the end of the vector.
        // The callers index with it unchecked, so it suits only files that hold a section.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == "section") return i + 1;
        return lines.size();
    }
    std::string rewrite(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return dir_.write(name, text);
    }

    // A member rather than a static object: the exit in a death test's child process runs static
    // destructors but not the fixture's, so the parent's files stay in place.
    TempDir dir_;
};

TEST_F(ReadingTest, ReadsEveryMemberAndItsHeader) {
    MstwSetRecipe recipe{.mcharm = 1.2, .mbottom = 5.5, .max_flavours = 4, .members = 2};
    load_set(2, write_mstw_set(dir_, "three", recipe));
    // Slots count from 1 and these arrays from 0, so slot 2 is index 1. The count is the highest
    // member number: 2 stands for the three members 0, 1 and 2.
    EXPECT_EQ(NAME.nmem[1], 2);
    EXPECT_EQ(NAME.ndef[1], 0);
    for (int member = 0; member <= 2; ++member) {
        select_member(2, member);
        EXPECT_EQ(masses_ZEP.charm[1], 1.2);
        EXPECT_EQ(masses_ZEP.bottom[1], 5.5);
        EXPECT_EQ(masses_ZEP.top[1], 1e10);
    }
    // the members differ
    select_member(2, 0);
    // Members 0 and 2 must give different values at one point, or a selection that had no effect
    // would go unnoticed.
    const double central = evolve(2, 0.01, 10.0)(0);
    select_member(2, 2);
    EXPECT_NE(evolve(2, 0.01, 10.0)(0), central);
}

TEST_F(ReadingTest, AcceptsMoreThanFortyMembers) {
    MstwSetRecipe recipe{.members = 42};
    load_set(1, write_mstw_set(dir_, "many", recipe));
    EXPECT_EQ(NAME.nmem[0], 42);
    select_member(1, 0);
    const double central = evolve(1, 0.1, 5.0)(2);
    select_member(1, 42);
    EXPECT_NE(evolve(1, 0.1, 5.0)(2), central);
    // A lower bound on the size: 43 members, each with 63 * 47 cells of 16 coefficients for 12
    // combinations of 8 bytes. That is 4548096 bytes a member and 195568128 in all.
    EXPECT_GE(mstw::slot_store(1)->bytes(), std::size_t{43} * 63 * 47 * 16 * 12 * 8);
}

// The message is a regular expression, so its literal dots are escaped, and " +" stands for one or
// more blanks before the number, not for a plus sign. It may match part of the output, which
// leaves the last printed digits of a mass open.
struct Refusal {
    const char* name;
    MstwSetRecipe recipe;
    const char* message;
};

class RefusedSets : public ReadingTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSets, StopWithTheirMessage) {
    const std::string path = write_mstw_set(dir_, GetParam().name, GetParam().recipe);
    // A refusal ends the process, so the load runs in a child. The messages are redirected inside
    // it because the matcher reads the child's standard error. The set is written beforehand,
    // which keeps a failure of the writer apart from the refusal under test.
    EXPECT_EXIT({ messages_to_stderr(); load_set(1, path); }, ::testing::ExitedWithCode(1),
                GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Header, RefusedSets,
    ::testing::Values(
        // mc^2 = 1 is not above the first node; 4 + 1e-6 is not below node 8 (4)
        Refusal{"charm_1_0", {.mcharm = 1.0}, "Error in MSTWevolve: invalid mCharm = +1\\.0000000000000000"},
        Refusal{"charm_2_0", {.mcharm = 2.0}, "Error in MSTWevolve: invalid mCharm = +2\\.0000000000000000"},
        Refusal{"bottom_3_0", {.mbottom = 3.0}, "Error in MSTWevolve: invalid mBottom = +3\\.0000000000000000"},
        Refusal{"bottom_6_4", {.mbottom = 6.4}, "Error in MSTWevolve: invalid mBottom = +6\\.40000000000000"},
        // mq^2 just above a base node with the same log10: a cell of no width
        Refusal{"charm_log_on_node", {.mcharm = 1.7888543819998319},
                "Error in MSTWevolve: invalid mCharm = +1\\.78885438199983"},
        Refusal{"bottom_log_on_node", {.mbottom = 3.4641016151377548},
                "Error in MSTWevolve: invalid mBottom = +3\\.46410161513775"},
        Refusal{"extra_2", {.extra_flavours = 2}, "Error in MSTWevolve: invalid nExtraFlavours = +2\n"},
        Refusal{"flavours_6", {.max_flavours = 6},
                "Error in MSTWevolve: invalid maximum number of flavours = +6\n"},
        Refusal{"flavours_2", {.max_flavours = 2},
                "Error in MSTWevolve: invalid maximum number of flavours = +2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, StopsOnAGridLineThatDoesNotRead) {
    const std::string good = write_mstw_set(dir_, "good", {});
    std::vector<std::string> lines = lines_of(good);
    // Skips the "nmem ndef" line and the 11 header lines of member 0, which leaves the index of
    // its first grid line.
    const std::size_t grid = section_start(lines) + 1 + 11;

    std::vector<std::string> bad_field = lines;
    bad_field[grid + 100].replace(24, 12, "  1.2345x+00");
    const std::string bad = rewrite("bad_field.QXgrid", bad_field);
    EXPECT_EXIT({ messages_to_stderr(); load_set(1, bad); }, ::testing::ExitedWithCode(1),
                "Error in MSTWevolve reading file\n.*bad_field.QXgrid:[0-9]+:");

    // Keeps 2000 of the member's 63 * 48 = 3024 grid lines and cuts between lines, so what fails
    // is a missing line and not a damaged field.
    std::vector<std::string> truncated(lines.begin(), lines.begin() + long(grid) + 2000);
    const std::string cut = rewrite("truncated.QXgrid", truncated);
    EXPECT_EXIT({ messages_to_stderr(); load_set(1, cut); }, ::testing::ExitedWithCode(1),
                "Error in MSTWevolve reading file");
}

TEST_F(ReadingTest, StopsOnAHeaderValueThatDoesNotRead) {
    std::vector<std::string> lines = lines_of(write_mstw_set(dir_, "header", {}));
    const std::size_t mcharm = section_start(lines) + 1 + 3;
    // Makes sure the offset still points at the charm mass. If the header's order changed, the
    // edit below would spoil some other line and the test would check the wrong thing.
    ASSERT_EQ(lines[mcharm].rfind("mCharm", 0), 0u);
    lines[mcharm] = "mCharm (GeV) = heavy";
    const std::string bad = rewrite("bad_header.QXgrid", lines);
    EXPECT_EXIT({ messages_to_stderr(); load_set(1, bad); }, ::testing::ExitedWithCode(1),
                "bad_header.QXgrid:[0-9]+:");
}

TEST_F(ReadingTest, RefusesANegativeMemberCount) {
    std::vector<std::string> lines = lines_of(write_mstw_set(dir_, "negative", {}));
    // The count is a readable integer, so the refusal must come from a check of its value and not
    // from a failure to read it.
    lines[section_start(lines)] = " -1 0";
    const std::string bad = rewrite("negative.QXgrid", lines);
    EXPECT_EXIT({ messages_to_stderr(); load_set(1, bad); }, ::testing::ExitedWithCode(1),
                "Error in MSTWread: invalid number of members");
}

// A count the file does not hold is a reading failure at the file's end,
// whatever the count: the store grows with the members read, never from the
// count alone (a million members would be gigabytes).
TEST_F(ReadingTest, ACountAboveTheMembersHeldIsAReadingFailureAtTheEnd) {
    std::vector<std::string> lines = lines_of(write_mstw_set(dir_, "one", {}));
    // The failure is reported one line past the last: a file of 3000 lines would give 3001. Only
    // the count line is replaced in the loop, so this number holds for all four counts.
    const std::string end_line = std::to_string(lines.size() + 1);
    // The file holds member 0 alone, so a count of 1 already asks for one member too many. The
    // largest is the top of the 32-bit range, where the number of members, the count plus one, no
    // longer fits in 32 signed bits.
    for (const char* count : {" 1 0", " 6000 0", " 1000000 0", " 2147483647 0"}) {
        SCOPED_TRACE(count);
        lines[section_start(lines)] = count;
        const std::string bad = rewrite("more.QXgrid", lines);
        EXPECT_EXIT({ messages_to_stderr(); load_set(1, bad); }, ::testing::ExitedWithCode(1),
                    "more.QXgrid:" + end_line + ": expected .*, found end of file");
    }
}

}  // namespace
}  // namespace kelvor::testing
