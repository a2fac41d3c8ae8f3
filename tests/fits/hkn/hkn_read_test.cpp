// hknread through the public interface: the counts it records, the member
// limit, the fixed layout of the lines, reading failures, one store per slot
// and loads that stop leaving the slot as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "tests/fits/hkn/hkn_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::hkntest {
namespace {

using testing::lines_of, testing::joined, testing::section_start;

TEST(HknRead, RecordsNmemAndNdefOfTheSlot) {
    testing::expect_counts_recorded("hkn", 3, 2, 7);
}

TEST(HknRead, HoldsTwentyMembers) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "twenty.hkn", 19);
    const HknTable t = parse_hkn_file(path);
    load(1, path);
    select(1, 19);
    const int k = 60, j = 12;  // Q^2 = 100
    const Densities f = xf(1, x_nodes()[k], 10.0);
    EXPECT_EQ(at(f, 0), t.value(19, 0, k, j));
    EXPECT_EQ(at(f, 4), t.value(19, 6, k, j));
}

const char* const twenty_members = "KELVOR-SET 1\nname: HKNBIG\nbackend: hkn\nsection\n20 0\n";

TEST(HknRead, RefusesMoreThanTwentyMembers) {
    testing::TempDir dir;
    const std::string path = dir.write("big.hkn", twenty_members);
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(load(1, path), frame::Stopped);
    EXPECT_EQ(out.text(),
              " hknread: " + path + ": nmem = 20, but an HKN set holds members 0..19 only\n");
}

TEST(HknReadDeathTest, MoreThanTwentyMembersEndsWithStatusOne) {
    testing::TempDir dir;
    const std::string path = dir.write("big.hkn", twenty_members);
    KELVOR_EXPECT_STOP(load(1, path), "nmem = 20, but an HKN set holds members 0..19 only");
}

// A count the section does not hold is refused as it is read, naming the file
// and the count: below zero, beyond the twenty members of a set, and beyond
// the members the file holds (at the line where the next would start).
TEST(HknRead, RefusesCountsTheSectionDoesNotHold) {
    testing::TempDir dir;
    std::vector<std::string> lines = lines_of(write_model_set(dir, "two.hkn", 1));
    const int first = section_start(lines);
    ASSERT_GT(first, 0);
    const std::string end = std::to_string(lines.size() + 1);
    const struct Case {
        const char* counts;
        std::string after_path;
    } cases[] = {
        {"-1 0", ": nmem = -1, but an HKN set holds members 0..19 only"},
        {"-2147483648 0", ": nmem = -2147483648, but an HKN set holds members 0..19 only"},
        {"2147483647 0", ": nmem = 2147483647, but an HKN set holds members 0..19 only"},
        {"2 0", ":" + end + ": nmem = 2, but the section ends after 2 members"},
        {"19 4", ":" + end + ": nmem = 19, but the section ends after 2 members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        lines[static_cast<std::size_t>(first - 1)] = c.counts;
        const std::string path = dir.write("counts.hkn", joined(lines));
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, path), frame::Stopped);
        EXPECT_EQ(out.text(), " hknread: " + path + c.after_path + "\n");
    }
}

TEST(HknReadDeathTest, ReadingFailuresNameTheFileAndLine) {
    testing::TempDir dir;
    const std::vector<std::string> good = lines_of(write_model_set(dir, "good.hkn", 1));
    const int first = section_start(good);
    ASSERT_GT(first, 0);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string line;  // the line the message names
        std::string found;
    };
    std::vector<Case> cases;
    {   // member 1 stops 50 lines short
        auto lines = good;
        lines.resize(lines.size() - 50);
        const std::size_t n = lines.size();
        cases.push_back({"truncated", lines,
                         "(" + std::to_string(n) + "|" + std::to_string(n + 1) + ")",
                         "end of file"});
    }
    {   // the fourth field of a line of member 0
        auto lines = good;
        const int at_line = first + 1 + 2000;
        lines[static_cast<std::size_t>(at_line - 1)].replace(1 + 3 * 14, 14, "  1.2x4567E+00");
        cases.push_back({"not a number", lines, std::to_string(at_line), "1\\.2x4567"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.hkn", joined(c.lines));
        testing::expect_load_fails(path, path + ":" + c.line + ": expected .*" + c.found);
    }
}

// The fields are scientific with one digit before the point: a field written
// without an exponent is divided by ten; one character before them is skipped.
TEST(HknRead, TakesSevenFieldsAfterOneSkippedCharacter) {
    testing::TempDir dir;
    const std::string path = write_hkn_file(dir, "layout.hkn", 0, [](int, int l, int, int) {
        return 1.0 + l;
    });
    auto lines = lines_of(path);
    const int first = section_start(lines);
    // x node 11, Q^2 node 1: the skipped character holds a digit, the gluon
    // field has no exponent, the others are as written
    std::string& line = lines[static_cast<std::size_t>(first + 10)];
    line[0] = '9';
    line.replace(1, 14, "      1.234567");
    const std::string edited = dir.write("edited.hkn", joined(lines));
    load(1, edited);
    const Densities f = xf(1, x_nodes()[10], 1.0);
    EXPECT_EQ(at(f, 0), 0.1234567);
    EXPECT_EQ(at(f, 1), 2.0);
    EXPECT_EQ(at(f, 4), 7.0);
}

TEST(HknRead, SlotsKeepTheirOwnSets) {
    testing::TempDir dir;
    const std::string first = write_model_set(dir, "first.hkn", 2);
    const std::string second = write_hkn_file(dir, "second.hkn", 0, [](int, int l, int k, int j) {
        return 0.5 + 0.01 * l + 0.001 * j + 1e-4 * k;
    });
    testing::expect_slots_keep_their_own_sets(first, second);
}

// A load that stops half-way (here with stops that throw) leaves the slot
// answering exactly as before; the next good load works.
TEST(HknRead, ALoadThatStopsLeavesTheSlotAsItWas) {
    testing::TempDir dir;
    const std::string good = write_model_set(dir, "good.hkn", 2, 0);
    auto lines = lines_of(write_model_set(dir, "other.hkn", 3, 1, "HKNOTHER"));
    lines.resize(lines.size() - 10);
    const std::string broken = dir.write("broken.hkn", joined(lines));

    load(2, good);
    select(2, 1);
    auto state = [] {
        std::vector<double> v;
        for (double x : {1e-8, 0.003, 0.5})
            for (double Q : {1.0, 7.0, 1e4}) {
                const Densities f = xf(2, x, Q);
                v.insert(v.end(), f.begin(), f.end());
            }
        std::int32_t slot = 2;
        double Q = 91.1876;
        v.push_back(alphaspdfm(&slot, &Q));
        return v;
    };
    const std::vector<double> before = state();
    char name[16];
    std::memcpy(name, NAME.name[1], 16);
    const std::int32_t nmem = NAME.nmem[1], ndef = NAME.ndef[1];

    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(2, broken), frame::Stopped);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(std::memcmp(name, NAME.name[1], 16), 0);
    EXPECT_EQ(NAME.nmem[1], nmem);
    EXPECT_EQ(NAME.ndef[1], ndef);
    std::int32_t slot = 2, mem = -1;
    getnmem(&slot, &mem);
    EXPECT_EQ(mem, 1);

    {   // a member the set lacks is refused without a change either
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(select(2, 3), frame::Stopped);
    }
    EXPECT_EQ(state(), before);

    load(2, write_model_set(dir, "again.hkn", 3, 1, "HKNOTHER"));
    EXPECT_EQ(NAME.nmem[1], 3);
    select(2, 3);
    EXPECT_NE(state(), before);
}

}  // namespace
}  // namespace kelvor::hkntest
