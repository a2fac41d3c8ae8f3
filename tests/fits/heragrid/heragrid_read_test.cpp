// heragridread through the public interface: the counts it records, the
// member limit, the node runs it discards, reading failures, one store per
// slot and loads that stop leaving the slot as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <fstream>

#include "frame/stop.hpp"
#include "kelvor/heragrid.h"
#include "kelvor/kelvor.h"
#include "tests/fits/heragrid/heragrid_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::heratest {
namespace {

using testing::lines_of, testing::joined, testing::section_start;

TEST(HeraGridRead, RecordsNmemAndNdefOfTheSlot) {
    testing::expect_counts_recorded("heragrid", 2, 1, 4);
}

TEST(HeraGridRead, HoldsTwentyOneMembers) {
    testing::TempDir dir;
    // Each member and flavour gets its own constant, so a mixed-up index shows as a wrong number:
    // member 13 must give 1300 for flavour 0 and 1304 for flavour -1, which is table 4. The table
    // is flat, so interpolation makes no correction and exact comparison holds.
    load(1, write_flat_file(dir, "flat.set", 20, [](int m, int k) { return 100 * m + k; }));
    for (int m : {0, 13, 20}) {
        select(1, m);
        const Densities f = xf(1, 0.01, 30.0);
        EXPECT_EQ(at(f, 0), 100.0 * m);
        EXPECT_EQ(at(f, -1), 100.0 * m + 4);
        EXPECT_EQ(at(f, 5), 100.0 * m + 7);
    }
}

// Members count from 0, so nmem = 21 means twenty-two. The text ends after the counts: the
// expected message can come only if the limit is checked before the node runs are read.
const char* const twenty_two_members =
    "KELVOR-SET 1\nname: HERABIG\nbackend: heragrid\nsection\n21 0\n";

TEST(HeraGridRead, RefusesMoreThanTwentyOneMembers) {
    testing::TempDir dir;
    const std::string path = dir.write("big.set", twenty_two_members);
    testing::CapturedOutput out;
    testing::StopsThrow throws;
    EXPECT_THROW(load(1, path), frame::Stopped);
    EXPECT_EQ(out.text(), " heragridread: " + path +
                              ": nmem = 21, but a HERA grid set holds members 0..20 only\n");
}

TEST(HeraGridReadDeathTest, MoreThanTwentyOneMembersEndsWithStatusOne) {
    testing::TempDir dir;
    const std::string path = dir.write("big.set", twenty_two_members);
    KELVOR_EXPECT_STOP(load(1, path), "nmem = 21, but a HERA grid set holds members 0..20 only");
}

// A count the section does not hold is refused as it is read, naming the file
// and the count: below zero, beyond the 21 members of a set, and beyond the
// members the file holds (at the line where the next would start).
TEST(HeraGridRead, RefusesCountsTheSectionDoesNotHold) {
    testing::TempDir dir;
    std::vector<std::string> lines =
        lines_of(write_flat_file(dir, "two.set", 1, [](int m, int k) { return m + k; }));
    const int first = section_start(lines);
    ASSERT_GT(first, 0);
    const std::string end = std::to_string(lines.size() + 1);
    const struct Case {
        const char* counts;
        std::string after_path;
    } cases[] = {
        {"-1 0", ": nmem = -1, but a HERA grid set holds members 0..20 only"},
        {"-2147483648 0", ": nmem = -2147483648, but a HERA grid set holds members 0..20 only"},
        {"2147483647 0", ": nmem = 2147483647, but a HERA grid set holds members 0..20 only"},
        {"2 0", ":" + end + ": nmem = 2, but the section ends after 2 members"},
        {"20 4", ":" + end + ": nmem = 20, but the section ends after 2 members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        lines[static_cast<std::size_t>(first - 1)] = c.counts;
        const std::string path = dir.write("counts.set", joined(lines));
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(1, path), frame::Stopped);
        EXPECT_EQ(out.text(), " heragridread: " + path + c.after_path + "\n");
    }
}

TEST(HeraGridReadDeathTest, ReadingFailuresNameTheFileAndLine) {
    testing::TempDir dir;
    const std::vector<std::string> good =
        lines_of(write_flat_file(dir, "good.set", 1, [](int m, int k) { return m + k; }));
    const int first = section_start(good);
    ASSERT_GT(first, 0);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // A regular expression, because a file that ends early may be reported at its last line or
        // the one after it.
        std::string line;
        std::string found;
    };
    std::vector<Case> cases;
    {
        auto lines = good;
        lines.resize(lines.size() - 30);
        const std::size_t n = lines.size();
        cases.push_back({"truncated", lines,
                         "(" + std::to_string(n) + "|" + std::to_string(n + 1) + ")",
                         "end of file"});
    }
    {
        auto lines = good;
        // Lines count from 1 here and the 69 node lines follow line first, so this is the 5000th
        // line of values. Each flavour fills 161 * 161 / 7 = 3703 lines, which puts it 1297 lines
        // into the second flavour of member 0.
        const int at_line = first + 69 + 5000;
        lines[static_cast<std::size_t>(at_line - 1)] = " 1 2 3 x4 5 6 7";
        cases.push_back({"not a number", lines, std::to_string(at_line), "x4"});
    }
    {
        auto lines = good;
        // Keeps 40 of the 69 node lines: the runs are discarded, yet they must be present in full.
        lines.resize(static_cast<std::size_t>(first + 40));
        cases.push_back({"in the node runs", lines,
                         "(" + std::to_string(first + 40) + "|" + std::to_string(first + 41) + ")",
                         "end of file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.set", joined(c.lines));
        testing::expect_load_fails(path, path + ":" + c.line + ": expected .*" + c.found);
    }
}

// The nodes are computed; whatever the file's node runs hold is discarded.
TEST(HeraGridRead, ComputesTheNodesWhateverTheFileHolds) {
    testing::TempDir dir;
    const std::string path = write_model_set(dir, "model.set", 0);
    auto lines = lines_of(path);
    const int first = section_start(lines);
    // Each replacement line still holds seven numbers, 69 * 7 = 3 * 161 in all, so the values
    // after them keep their place in the stream.
    for (int n = 0; n < 69; ++n)
        lines[static_cast<std::size_t>(first + n)] = " 5 5 5 5 5 5 5";
    const std::string edited = dir.write("edited.set", joined(lines));
    load(1, path);
    load(2, edited);
    // Includes points beyond both ends: 0.7 squared lies below the first Q^2 node, 1, and 2e4
    // squared above the last, about 2e8. Equal values on equal nodes must agree bit for bit.
    for (double x : {1e-7, 3e-4, 0.2, 0.99})
        for (double Q : {0.7, 2.0, 150.0, 2e4}) EXPECT_EQ(xf(2, x, Q), xf(1, x, Q));
}

TEST(HeraGridRead, SlotsKeepTheirOwnSets) {
    testing::TempDir dir;
    const std::string first = write_model_set(dir, "first.set", 2);
    const std::string second = write_flat_file(dir, "second.set", 0, [](int, int k) { return k + 1; });
    testing::expect_slots_keep_their_own_sets(first, second);
}

// A load that stops half-way leaves the slot answering exactly as before,
// qccons included; the next good load works.
TEST(HeraGridRead, ALoadThatStopsLeavesTheSlotAsItWas) {
    testing::TempDir dir;
    // Differs from the broken set in name, member count and values, so that traces of a half-done
    // load can show in the checks below.
    const std::string good = write_model_set(dir, "good.set", 2, "HERAGRID10GOOD", 0);
    auto lines = lines_of(write_flat_file(dir, "other.set", 3, [](int m, int k) { return m * k; }));
    // Drops the last 70 values, all in flavour 7 of member 3, so the load stops only after nearly
    // everything has been read.
    lines.resize(lines.size() - 10);
    const std::string broken = dir.write("broken.set", joined(lines));

    load(2, good);
    // Member 1 and not 0, so that a fall back to the first member would show too.
    select(2, 1);
    auto state = [] {
        std::vector<double> v;
        for (double x : {1e-7, 0.003, 0.5})
            for (double Q : {0.8, 7.0, 1e4}) {
                const Densities f = xf(2, x, Q);
                v.insert(v.end(), f.begin(), f.end());
            }
        for (double Q : {1.0, 5.0, 91.1876, 300.0}) v.push_back(alphas(2, Q));
        return v;
    };
    const std::vector<double> before = state();
    const kelvor_qccons_block qccons_before = qccons;
    char name[16];
    std::memcpy(name, NAME.name[1], 16);
    const std::int32_t nmem = NAME.nmem[1], ndef = NAME.ndef[1];

    // The second attempt starts from whatever the first failure left behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(2, broken), frame::Stopped);
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(std::memcmp(&qccons, &qccons_before, sizeof qccons), 0);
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

    lines = lines_of(write_flat_file(dir, "other.set", 3, [](int m, int k) { return m * k; }));
    load(2, dir.write("repaired.set", joined(lines)));
    EXPECT_EQ(NAME.nmem[1], 3);
    select(2, 3);
    // Flavour 5 is table 7, so member 3 holds 3 * 7 = 21, in the very block that was cut short
    // before.
    EXPECT_EQ(at(xf(2, 0.01, 10.0), 5), 21.0);
}

}  // namespace
}  // namespace kelvor::heratest
