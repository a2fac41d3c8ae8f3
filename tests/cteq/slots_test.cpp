// Slots holding CTEQ sets are independent: values, windows and block entries
// of one slot never answer for another, and a load that stops leaves the
// slot exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "cteq/blocks.hpp"
#include "cteq/table.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tests/cteq/cteq_sets.hpp"
#include "tools/set_writer.hpp"

namespace kelvor::cteqtest {
namespace {

// Loads sets into numbered slots and compares what the slots answer with values computed from the
// parsed files, or with a snapshot taken earlier. SlotState takes that snapshot by evaluating a
// slot and reading its entries in the shared blocks, where slot n sits at index n - 1. The failure
// test cuts files short with truncated(), makes a load stop, and requires an equal snapshot
// afterwards. The last test replaces a set of one family by one of another and asks the table
// accessors what the slot still holds.
TEST(CteqSlots, AlternateEvaluationsAtOnePointGiveEachSlotItsOwnTable) {
    testing::TempDir dir;
    // the same node counts, different nodes and Lambda
    const std::string a = write_model_set(dir, "a.cteq6", "cteq6", 0);
    const std::string b = write_model_set(dir, "b.cteq6", "cteq6", 0, {{"xmin", "1e-5"}, {"qmin", "2"}}, "", 0);
    const std::string c = write_model_set(dir, "c.cteq65", "cteq65s", 0, {{"asymmetry", "0.2"}});
    const ParsedTable ta = parse_cteq_file(a, "cteq6"), tb = parse_cteq_file(b, "cteq6"),
                      tc = parse_cteq_file(c, "cteq65s");
    ASSERT_EQ(ta.nxtop, tb.nxtop);
    ASSERT_NE(ta.x[3], tb.x[3]);
    testing::load_set(1, a);
    testing::load_set(2, b);
    testing::load_set(3, c);
    std::mt19937_64 rng(17);
    // Both ranges start above the lower edges given to slot 2: x from 2e-5 against xmin 1e-5, Q
    // from 2.5 against qmin 2.
    std::uniform_real_distribution<double> lx(std::log(2e-5), std::log(0.95)), lq(std::log(2.5), std::log(5e4));
    for (int n = 0; n < 300; ++n) {
        const double x = std::exp(lx(rng)), Q = std::exp(lq(rng));
        // The second round asks for the same x and Q after the other slots have answered, so
        // anything remembered by point alone would come back as another slot's value. The
        // comparisons are exact, without a tolerance.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(at(evolve(1, x, Q), 0), x * std::max(0.0, plain_value(ta, 0, 0, x, Q, 3)));
            EXPECT_EQ(at(evolve(2, x, Q), 0), x * std::max(0.0, plain_value(tb, 0, 0, x, Q, 3)));
            EXPECT_EQ(at(evolve(3, x, Q), 3), x * std::max(0.0, plain_value(tc, 0, 3, x, Q, 5)));
        }
    }
    // each slot's own entries in the shared blocks, and its own alpha_s
    EXPECT_EQ(ctqpar2.nxtop[0], ta.nxtop);
    EXPECT_EQ(ctqpar2.nxtop[2], tc.nxtop);
    EXPECT_EQ(xqrange.xlow[1], 1e-5);
    EXPECT_EQ(qcdtable.qcdlambda[0], ta.lambda);
    EXPECT_EQ(qcdtable.qcdlambda[1], tb.lambda);
    EXPECT_NE(alphas(1, 10.0), alphas(2, 10.0));
}

// What a slot answers and holds, bit for bit.
struct SlotState {
    // The densities at six points, three x by two Q, with alpha_s at Q = 10 as the last element.
    std::vector<double> values;
    std::int32_t member = 0;
    char name[16];
    std::int32_t nmem = 0, ndef = 0;
    cteq::SlotEntries entries;
    double charm = 0, bottom = 0, top = 0;

    // Evaluates the slot at whichever member is selected, so two snapshots compare only if the
    // caller selected the same member before both.
    static SlotState of(int slot) {
        SlotState s;
        for (double x : {1e-4, 0.01, 0.3})
            for (double Q : {2.0, 50.0}) {
                const Densities f = evolve(slot, x, Q);
                s.values.insert(s.values.end(), f.begin(), f.end());
            }
        s.values.push_back(alphas(slot, 10.0));
        std::int32_t n = slot;
        getnmem(&n, &s.member);
        const auto i = static_cast<std::size_t>(slot - 1);
        std::memcpy(s.name, NAME.name[i], 16);
        s.nmem = NAME.nmem[i];
        s.ndef = NAME.ndef[i];
        s.entries = cteq::SlotEntries::of(slot);
        s.charm = masses_ZEP.charm[i];
        s.bottom = masses_ZEP.bottom[i];
        s.top = masses_ZEP.top[i];
        return s;
    }
    bool operator==(const SlotState& o) const {
        // The sizes come first so that memcmp cannot read past the shorter vector. Comparing bytes
        // tells 0.0 from -0.0 and lets identical NaNs match, which == on doubles would not.
        return values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0 &&
               member == o.member && std::memcmp(name, o.name, 16) == 0 && nmem == o.nmem &&
               ndef == o.ndef && entries == o.entries &&
               charm == o.charm && bottom == o.bottom && top == o.top;
    }
};

// Returns the shortened text, not a path; the caller writes it under a new name. drop_lines must
// not exceed the number of lines, because the unsigned subtraction in the resize would wrap.
std::string truncated(const std::string& path, std::size_t drop_lines) {
    std::vector<std::string> lines;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string text;
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        lines = testing::split_lines(text);
    }
    lines.resize(lines.size() - drop_lines);
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(CteqSlots, ALoadThatStopsLeavesTheSlotAsItWas) {
    testing::TempDir dir;
    const std::string cteq6 = write_model_set(dir, "a.cteq6", "cteq6", 2);
    const std::string cteq65c = write_model_set(dir, "b.cteq65c", "cteq65c", 1, {{"asymmetry", "0.1"}});
    const std::string gjr = write_model_set(dir, "c.gjr08", "gjr08", 1, {}, "GJR08VFnlo");
    tools::SetOptions h1;
    h1.name = "H1SET";
    h1.members = 1;
    ASSERT_TRUE(tools::write_set("h1", dir.file("d.h1"), h1));

    // Every value is 1, so the count of 41 members is what sets this table apart.
    HandTable big;
    big.nmem = 41;
    big.x = {0.0, 0.01, 0.1, 1.0};
    big.t_nodes = {1.3, 10.0, 100.0, 1000.0};
    big.value = [](int, int, int, int) { return 1.0; };
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"truncated CTEQ6 member", dir.write("t1.cteq6", truncated(cteq6, 5))},
        {"truncated CTEQ6.5 member", dir.write("t2.cteq65c", truncated(cteq65c, 5))},
        {"CTEQ6 above the member limit", write_hand_table(dir, "t3.cteq6", big)},
        {"truncated GJR08 member", dir.write("t4.gjr08", truncated(gjr, 5))},
    };
    const std::vector<std::pair<const char*, std::string>> previous = {
        {"CTEQ6", cteq6}, {"CTEQ6.5 charm", cteq65c}, {"GJR08", gjr}, {"H1", dir.file("d.h1")}};

    // Four earlier sets by four broken files give sixteen pairs. Each pair begins with a good load
    // of slot 2, so it does not depend on how the pair before it ended.
    for (const auto& [before_what, before] : previous)
        for (const auto& [broken_what, file] : broken) {
            SCOPED_TRACE(std::string(before_what) + " then " + broken_what);
            testing::load_set(2, before);
            testing::select_member(2, 1);
            testing::load_set(3, cteq6);  // another slot, current last
            const SlotState kept = SlotState::of(2);
            {
                // The stop arrives as an exception and the messages are captured. Both helpers end
                // with this block, before the slot is evaluated again.
                testing::StopsThrow throws;
                testing::CapturedOutput quiet;
                EXPECT_THROW(testing::load_set(2, file), frame::Stopped);
            }
            EXPECT_TRUE(SlotState::of(2) == kept);
            // Going to member 0 and back makes the slot take up member 1 again, so the check also
            // covers the stored members and not just the values in use at the time of the failed
            // load.
            testing::select_member(2, 0);
            testing::select_member(2, 1);
            EXPECT_TRUE(SlotState::of(2) == kept);
        }
    // and the next good load works
    testing::load_set(2, cteq65c);
    EXPECT_GT(at(evolve(2, 0.01, 10.0), 0), 0.0);
}

// Each load must drop the table of the family before it: CTEQ6.5 clears the CTEQ6 entry, then H1
// clears the CTEQ6.5 one. The ASSERTs on non-null tables prove that there was something to
// release.
TEST(CteqSlots, ASetOfAnotherFamilyReleasesTheSlotsTable) {
    testing::TempDir dir;
    testing::load_set(3, write_model_set(dir, "a.cteq6", "cteq6", 0));
    ASSERT_NE(cteq::cteq6_table(3), nullptr);
    testing::load_set(3, write_model_set(dir, "b.cteq65", "cteq65", 0));
    EXPECT_EQ(cteq::cteq6_table(3), nullptr);
    ASSERT_NE(cteq::cteq65_table(3), nullptr);
    tools::SetOptions h1;
    h1.name = "H1SET";
    ASSERT_TRUE(tools::write_set("h1", dir.file("c.h1"), h1));
    testing::load_set(3, dir.file("c.h1"));
    EXPECT_EQ(cteq::cteq65_table(3), nullptr);
}

}  // namespace
}  // namespace kelvor::cteqtest
