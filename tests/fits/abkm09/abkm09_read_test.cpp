// abkm09read and abkm09pdf: what the read records, the column count,
// reading failures, the member message and its stop, slots that keep their
// own sets and members, and loads and selections that stop leaving the slot
// as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "frame/stop.hpp"
#include "kelvor/abkm09.h"
#include "kelvor/kelvor.h"
#include "tests/fits/abkm09/spline_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::splinetest {
namespace {

using testing::lines_of, testing::joined, testing::section_start;

double small_value(int m, int i, int j, int k) { return k + 0.5 * m + 0.01 * i + 0.001 * j; }

// What one slot answers, for comparing before and after.
struct SlotState {
    std::vector<double> answers;
    std::string name;
    std::int32_t nmem, ndef;
    bool operator==(const SlotState&) const = default;
};
SlotState state_of(int slot) {
    SlotState s;
    for (double x : {1e-6, 0.02, 0.3, 0.7})
        for (double Q : {1.0, 1.3, 20.0, 1e3}) {
            const Densities f = xf(slot, x, Q);
            s.answers.insert(s.answers.end(), f.begin(), f.end());
        }
    for (double Q : {1.0, 5.0, 91.1876}) s.answers.push_back(alphas(slot, Q));
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    s.name.assign(NAME.name[i], sizeof NAME.name[i]);
    s.nmem = NAME.nmem[i];
    s.ndef = NAME.ndef[i];
    return s;
}

TEST(Abkm09Read, RecordsTwentyFiveMembersAndNoDefault) {
    testing::TempDir dir;
    load(3, write_table_file(dir, "counts.abkm09", abkm09_format, small_value));
    EXPECT_EQ(NAME.nmem[2], 25);
    EXPECT_EQ(NAME.ndef[2], 0);
    std::int32_t slot = 3, n = -1;
    numberpdfm(&slot, &n);
    EXPECT_EQ(n, 25);
    select(3, 25);
    EXPECT_NEAR(at(xf(3, format_x_nodes()[9], std::sqrt(format_q2_nodes()[4])), 0),
                small_value(25, 10, 5, 3), 1e-12);
}

// Fewer density columns than nine leave the others zero; more than nine, or
// a negative count, are refused before anything is read.
TEST(Abkm09Read, TakesUpToNineDensityColumns) {
    testing::TempDir dir;
    load(1, write_table_file(dir, "five.abkm09", abkm09_format, small_value, 5));
    const Densities f = xf(1, format_x_nodes()[20], std::sqrt(format_q2_nodes()[6]));
    EXPECT_NEAR(at(f, 0), small_value(0, 21, 7, 3), 1e-12);  // g
    EXPECT_NEAR(at(f, 3), small_value(0, 21, 7, 5), 1e-12);  // s
    for (int flavour : {-6, -5, -4, -1, 4, 5, 6}) EXPECT_EQ(at(f, flavour), 0.0) << flavour;

    for (int npdf : {10, -1}) {
        const std::string path =
            dir.write("bad.abkm09", "KELVOR-SET 1\nname: BAD\nbackend: abkm09\nsection\n " +
                                        std::to_string(npdf) + "\n");
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(2, path), frame::Stopped);
        EXPECT_EQ(out.text(), " abkm09read: " + path + ": npdf = " + std::to_string(npdf) +
                                  ", but an ABKM09 set holds 0 to 9 density columns\n");
    }
}

TEST(Abkm09ReadDeathTest, ReadingFailuresNameTheFileAndLine) {
    testing::TempDir dir;
    const std::vector<std::string> good =
        lines_of(write_table_file(dir, "good.abkm09", abkm09_format, small_value));
    const int first = section_start(good);
    ASSERT_GT(first, 0);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::size_t keep;  // lines kept
        std::string line;  // the line the message names
        std::string found;
    };
    std::vector<Case> cases;
    {  // member 3 ends halfway through its statements
        const std::size_t keep = static_cast<std::size_t>(first) + 3 * 1960 + 700;
        cases.push_back({"truncated", good, keep,
                         "(" + std::to_string(keep) + "|" + std::to_string(keep + 1) + ")",
                         "end of file"});
    }
    {  // a value of member 0 that is not a number
        auto lines = good;
        const int at_line = first + 1 + 345;
        lines[static_cast<std::size_t>(at_line - 1)] = " 0.1 0.2 0.3 1.2x3 0.5 0.6 0.7 0.8 0.9 1.0";
        cases.push_back(
            {"not a number", lines, lines.size(), std::to_string(at_line), "'1\\.2x3'"});
    }
    {  // no npdf
        cases.push_back({"empty section", good, static_cast<std::size_t>(first - 1),
                         "(" + std::to_string(first - 1) + "|" + std::to_string(first) + ")",
                         "end of file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.abkm09", joined(c.lines, c.keep));
        testing::expect_load_fails(path, path + ":" + c.line + ": expected .*" + c.found);
    }
}

// The model set, written once for the member and slot tests.
class Abkm09Slots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        path = new std::string(write_model_set(*dir, "model.abkm09", abkm09_format));
    }
    static void TearDownTestSuite() {
        delete path;
        delete dir;
    }
    static testing::TempDir* dir;
    static std::string* path;
};
testing::TempDir* Abkm09Slots::dir = nullptr;
std::string* Abkm09Slots::path = nullptr;

const char* const member_message_26 =
    " ABKM09 PDF set:\n"
    " PDF member out of range:\n"
    " member =           26     member range = (0,          25 )\n";

// The core refuses a member outside the set before it reaches the backend;
// the backend's own check is for direct callers.
TEST_F(Abkm09Slots, PdfOutsideTheMembersPrintsTheMemberMessageAndChangesNothing) {
    load(1, *path);
    select(1, 7);
    const SlotState before = state_of(1);
    for (std::int32_t mem : {26, -1, 1000}) {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(abkm09pdf(&mem), frame::Stopped);
        if (mem == 26) {
            EXPECT_EQ(out.text(), member_message_26);
        } else if (mem == -1) {
            EXPECT_EQ(out.text(),
                      " ABKM09 PDF set:\n PDF member out of range:\n"
                      " member =           -1     member range = (0,          25 )\n");
        }
    }
    EXPECT_EQ(state_of(1), before);
}

TEST_F(Abkm09Slots, PdfOutsideTheMembersEndsWithStatusOne) {
    load(1, *path);
    std::int32_t mem = 26;
    KELVOR_EXPECT_STOP(abkm09pdf(&mem),
                       "ABKM09 PDF set:\n PDF member out of range:\n member = "
                       "          26     member range = \\(0,          25 \\)\n");
}

TEST_F(Abkm09Slots, KeepTheirOwnSetsAndMembers) {
    tools::ReferenceModel other;
    other.charm_mass = 1.25;
    other.alphas_mz = 0.1142;
    const std::string second = write_model_set(*dir, "other.abkm09", abkm09_format, other);

    load(1, *path);
    select(1, 3);
    const SlotState one = state_of(1);
    load(2, second);
    select(2, 11);
    const SlotState two = state_of(2);
    EXPECT_NE(two.answers, one.answers);
    EXPECT_EQ(state_of(1), one) << "loading slot 2 and selecting there changed slot 1";

    // the same set in a third slot with its own member
    load(3, *path);
    select(3, 0);
    EXPECT_NE(state_of(3).answers, one.answers);
    select(3, 3);
    EXPECT_EQ(state_of(3).answers, one.answers);
    EXPECT_EQ(state_of(2), two);

    // reloading a slot replaces only that slot's set (and selects member 0)
    load(1, second);
    select(1, 11);
    EXPECT_EQ(state_of(1).answers, two.answers);
    EXPECT_EQ(state_of(3).answers, one.answers);
}

TEST_F(Abkm09Slots, ALoadThatStopsLeavesTheSlotAsItWas) {
    load(2, *path);
    select(2, 5);
    const SlotState before = state_of(2);
    const std::vector<std::string> lines = lines_of(*path);
    const std::string broken = dir->write("broken.abkm09", joined(lines, lines.size() / 2));
    {
        testing::CapturedOutput out;
        testing::StopsThrow throws;
        EXPECT_THROW(load(2, broken), frame::Stopped);
    }
    EXPECT_EQ(state_of(2), before);
    // and the slot goes on working: selecting, then loading again
    select(2, 0);
    EXPECT_NE(state_of(2).answers, before.answers);
    select(2, 5);
    EXPECT_EQ(state_of(2), before);
    load(2, *path);
    select(2, 5);
    EXPECT_EQ(state_of(2), before);
}

// Direct calls on a slot that holds no ABKM09 set stop with a message
// instead of reading storage that is not there.
TEST_F(Abkm09Slots, EntriesOnASlotWithoutASetStop) {
    load(3, *path);  // slot 3 current; then its set is taken away
    const core::Backend* backend = core::find_backend("abkm09");
    ASSERT_NE(backend, nullptr);
    std::shared_ptr<void> kept = backend->set_aside(3);
    double x = 0.1, Q = 10.0, f[13], a = 0.0;
    std::int32_t mem = 0;
    testing::StopsThrow throws;
    struct Case {
        const char* entry;
        std::function<void()> call;
    } cases[] = {
        {"abkm09evolve", [&] { abkm09evolve(&x, &Q, f); }},
        {"abkm09alfa", [&] { abkm09alfa(&a, &Q); }},
        {"abkm09pdf", [&] { abkm09pdf(&mem); }},
        {"abkm09init", [] { abkm09init(); }},
    };
    for (const Case& c : cases) {
        testing::CapturedOutput out;
        EXPECT_THROW(c.call(), frame::Stopped) << c.entry;
        EXPECT_EQ(out.text(), " " + std::string(c.entry) + ": slot 3 holds no ABKM09 set\n");
    }
    backend->put_back(3, std::move(kept));
    EXPECT_NO_THROW(xf(3, x, Q));
}

}  // namespace
}  // namespace kelvor::splinetest
