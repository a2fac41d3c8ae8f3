// h1read through the public interface: the counts it records, the member
// limit, reading failures, and one store per slot.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "tests/fits/h1/h1_sets.hpp"

namespace kelvor::h1test {
namespace {

using testing::lines_of, testing::joined, testing::section_start;

TEST(H1Read, RecordsNmemAndNdefOfTheSlot) {
    testing::TempDir dir;
    load(2, write_model_set(dir, "counts.h1", 3, 1, {{"ndef", "7"}}));
    EXPECT_EQ(NAME.nmem[1], 3);
    EXPECT_EQ(NAME.ndef[1], 7);
    std::int32_t slot = 2, n = -1;
    numberpdfm(&slot, &n);
    EXPECT_EQ(n, 3);
}

TEST(H1Read, HoldsTwentyErrorMembers) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "twenty.h1", 20);
    const H1Table t = parse_h1_file(path);
    load(1, path);
    select(1, 20);
    const int i = 40, j = 30;
    const Densities f = xf(1, std::exp(double(t.xl[i])), std::sqrt(double(t.q2[j])));
    EXPECT_EQ(at(f, 0), double(t.value(20, 7, i, j)));
    EXPECT_EQ(at(f, -2), double(t.value(20, 3, i, j)));
}

const char* const twenty_one_members =
    "KELVOR-SET 1\nname: H1BIG\nbackend: h1\nsection\n21 0\n";

TEST(H1Read, RefusesMoreThanTwentyErrorMembers) {
    testing::TempDir dir;
    const std::string path = dir.write("big.h1", twenty_one_members);
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(load(1, path), frame::Stopped);
    EXPECT_EQ(out.text(),
              " h1read: " + path + ": nmem = 21, but an H1 set holds members 0..20 only\n");
}

TEST(H1ReadDeathTest, MoreThanTwentyErrorMembersEndsWithStatusOne) {
    testing::TempDir dir;
    const std::string path = dir.write("big.h1", twenty_one_members);
    EXPECT_EXIT(
        {
            frame::set_output(stderr);
            load(1, path);
        },
        ::testing::ExitedWithCode(1), "nmem = 21, but an H1 set holds members 0..20 only");
}

// A count the section does not hold is refused as it is read, naming the file
// and the count: below zero, beyond the 21 members of a set, and beyond the
// members the file holds (at the line where the next would start).
TEST(H1Read, RefusesCountsTheSectionDoesNotHold) {
    testing::TempDir dir;
    std::vector<std::string> lines = lines_of(write_model_set(dir, "two.h1", 1));
    const int first = section_start(lines);
    ASSERT_GT(first, 0);
    const std::string end = std::to_string(lines.size() + 1);
    const struct Case {
        const char* counts;
        std::string after_path;
    } cases[] = {
        {"-1 0", ": nmem = -1, but an H1 set holds members 0..20 only"},
        {"-2147483648 0", ": nmem = -2147483648, but an H1 set holds members 0..20 only"},
        {"2147483647 0", ": nmem = 2147483647, but an H1 set holds members 0..20 only"},
        {"2 0", ":" + end + ": nmem = 2, but the section ends after 2 members"},
        {"20 4", ":" + end + ": nmem = 20, but the section ends after 2 members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        lines[static_cast<std::size_t>(first - 1)] = c.counts;
        const std::string path = dir.write("counts.h1", joined(lines));
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, path), frame::Stopped);
        EXPECT_EQ(out.text(), " h1read: " + path + c.after_path + "\n");
    }
}

TEST(H1ReadDeathTest, ReadingFailuresNameTheFileAndLine) {
    testing::TempDir dir;
    const std::vector<std::string> good = lines_of(write_model_set(dir, "good.h1", 1));
    const int first = section_start(good);  // the "nmem ndef" line
    ASSERT_GT(first, 0);

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string line;   // the line the message names (at the end of the file:
                            // the last line or the one after it)
        std::string found;
    };
    std::vector<Case> cases;
    {   // the last member's gluon statement stops 100 lines short
        auto lines = good;
        lines.resize(lines.size() - 100);
        const std::size_t n = lines.size();
        cases.push_back({"truncated", lines,
                         "(" + std::to_string(n) + "|" + std::to_string(n + 1) + ")",
                         "end of file"});
    }
    {   // a field of member 0, flavour 3 that is not a number
        auto lines = good;
        const int at_line = first + 1 + 20 + 18 + 2 * 1720 + 5;
        lines[static_cast<std::size_t>(at_line - 1)].replace(0, 13, "    1.2x3E+00");
        cases.push_back({"not a number", lines, std::to_string(at_line), "'    1\\.2x3E\\+00'"});
    }
    {   // the Q^2 nodes end early
        auto lines = good;
        lines.resize(static_cast<std::size_t>(first + 20 + 10));
        cases.push_back({"no densities", lines,
                         "(" + std::to_string(first + 30) + "|" + std::to_string(first + 31) + ")",
                         "end of file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.h1", joined(c.lines));
        testing::expect_load_fails(path, path + ":" + c.line + ": expected .*" + c.found);
    }
}

// The section's fields are scientific with five digits after the point and
// no digit count before it: a field without an exponent, or a line cut short,
// is read as written.
TEST(H1Read, FieldsWithoutExponentReadAsWritten) {
    testing::TempDir dir;
    const std::string original = write_model_set(dir, "plain.h1", 0);
    const H1Table t = parse_h1_file(original);  // d-bar and the nodes are not edited
    std::vector<std::string> lines = lines_of(original);
    // after "nmem ndef": 20 lines of ln x nodes, 18 of Q^2 nodes, then d valence
    const std::size_t first = static_cast<std::size_t>(section_start(lines)) - 1 + 1 + 20 + 18;
    lines[first].replace(0, 13, "      0.50000");  // x node 1
    lines[first + 1] = "  4.2";                     // x nodes 6..10: 4.2, then blanks
    load(1, dir.write("edited.h1", joined(lines)));
    auto d_at = [&](int i) {
        return at(xf(1, std::exp(double(t.xl[i])), std::sqrt(double(t.q2[0]))), 1);
    };
    EXPECT_EQ(d_at(0), double(0.5f + t.value(0, 1, 0, 0)));
    EXPECT_EQ(d_at(5), double(4.2f + t.value(0, 1, 5, 0)));
    EXPECT_EQ(d_at(6), double(0.0f + t.value(0, 1, 6, 0)));
}

TEST(H1Read, SlotsKeepTheirOwnSets) {
    testing::TempDir dir;
    const std::string first = write_model_set(dir, "first.h1", 2);
    const std::string second = write_model_set(dir, "second.h1", 0, 1,
                                               {{"xmin", "1e-5"}, {"q2max", "1e4"}});
    testing::expect_slots_keep_their_own_sets(first, second);
}

}  // namespace
}  // namespace kelvor::h1test
