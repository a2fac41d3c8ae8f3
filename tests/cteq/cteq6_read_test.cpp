// cteq6read: what it records for the slot, the member limit, the limits of
// the format, and reading failures anywhere in the section (those of the
// member blocks for the CTEQ6.5/6.6 and GJR08 reads too).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>

#include "cteq/table.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

using testing::joined;

// The smallest table the format allows: four x and four t nodes.
HandTable minimal_table(int nmem = 0) {
    HandTable t;
    t.nmem = nmem;
    t.nflmax = 0;
    t.x = {0.0, 0.01, 0.1, 1.0};
    t.t_nodes = {1.3, 10.0, 100.0, 1000.0};
    t.value = [](int m, int k, int ix, int it) { return 1.0 + m + k + ix + it; };
    return t;
}

// The line number (from 1) of the first line equal to text.
int line_of(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n] == text) return static_cast<int>(n) + 1;
    return -1;
}

TEST(Cteq6Read, RecordsTheSetInTheSlotAndItsBlockEntries) {
    testing::TempDir dir;
    HandTable t = minimal_table(2);
    t.ndef = 7;
    t.order = 1.5;     // nearest integer, halves away from zero: 2
    t.flavours = 4.5;  // 5
    t.lambda = 0.25;
    // The fourth to sixth masses are the ones that reach masses_ZEP as charm, bottom and top; all
    // six go to masstbl.
    t.qmass = {0.1, 0.2, 0.3, 1.5, 4.8, 172.0};
    t.nflmax = 4;
    t.qlow = 1.5;
    t.qhigh = 900.0;
    t.xlow = 0.02;
    // Loaded into slot 2, so the expected entries stand at index 1 of each block.
    testing::load_set(2, write_hand_table(dir, "t.cteq6", t));

    EXPECT_EQ(NAME.nmem[1], 2);
    EXPECT_EQ(NAME.ndef[1], 7);
    EXPECT_EQ(masses_ZEP.charm[1], 1.5);
    EXPECT_EQ(masses_ZEP.bottom[1], 4.8);
    EXPECT_EQ(masses_ZEP.top[1], 172.0);
    EXPECT_EQ(qcdtable.qcdlambda[1], 0.25);
    EXPECT_EQ(qcdtable.qcdorder[1], 2);
    EXPECT_EQ(qcdtable.qcdnfl[1], 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(masstbl.qmass[1][i], t.qmass[static_cast<std::size_t>(i)]);
    // The index of the last node, not the count: four nodes give 3.
    EXPECT_EQ(ctqpar2.nxtop[1], 3);
    EXPECT_EQ(ctqpar2.nttop[1], 3);
    EXPECT_EQ(ctqpar2.nflmax[1], 4);
    EXPECT_EQ(xqrange.qlow[1], 1.5);
    EXPECT_EQ(xqrange.qhigh[1], 900.0);
    EXPECT_EQ(xqrange.xlow[1], 0.02);

    const cteq::Table* table = cteq::cteq6_table(2);
    ASSERT_NE(table, nullptr);
    for (std::size_t i = 0; i < t.t_nodes.size(); ++i)
        EXPECT_EQ(table->tnode[i], std::log(std::log(t.t_nodes[i] / 0.25))) << "t node " << i;
    EXPECT_EQ(table->xvpow[0], 0.0);
    // The x nodes are also kept as x^0.3, the variable of the interpolation; node 2 is x = 0.1,
    // which gives about 0.501.
    EXPECT_EQ(table->xvpow[2], std::pow(0.1, 0.3));
}

TEST(Cteq6Read, HoldsFortyErrorMembersAndRefusesMore) {
    testing::TempDir dir;
    testing::load_set(1, write_hand_table(dir, "forty.cteq6", minimal_table(40)));
    testing::select_member(1, 40);
    EXPECT_NEAR(at(evolve(1, 0.1, 10.0), 0), 0.1 * (1.0 + 40 + 2 + 1), 1e-12);

    testing::StopsThrow throws;
    testing::CapturedOutput out;
    const std::string more = write_hand_table(dir, "more.cteq6", minimal_table(41));
    EXPECT_THROW(testing::load_set(2, more), frame::Stopped);
    EXPECT_EQ(out.text(), " fatal error:  nmem= " + frame::free_integer(41) + "  > nhess= " +
                              frame::free_integer(40) + "\n kelvor: cteq6read: " + more +
                              ": nmem = 41 is more members than the table holds\n");
}

TEST(Cteq6ReadDeathTest, ReadingFailuresNameTheFileLineAndItem) {
    testing::TempDir dir;
    // Every case edits its own copy of this readable file, so each has a single defect.
    const std::vector<std::string> good = testing::split_lines(hand_table_text(minimal_table(1)));
    const int member0 = line_of(good, "member 0");
    const int member1 = line_of(good, "member 1");
    ASSERT_GT(member0, 0);
    ASSERT_GT(member1, 0);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string where;  // the line the message names
        std::string found;
    };
    std::vector<Case> cases;
    {   // the last member's values end early
        auto lines = good;
        lines.pop_back();
        const std::size_t n = lines.size();
        // Either the last line present or the one after it is accepted as the place where the file
        // ended.
        cases.push_back({"truncated member", lines, "(" + std::to_string(n) + "|" + std::to_string(n + 1) + ")",
                         "end of file"});
    }
    {   // a value of member 0 that is not a number
        auto lines = good;
        // The bad item goes in front of the line's own values, so it is the first one read there.
        lines[static_cast<std::size_t>(member0 + 1)] = " 1.2x3" + lines[static_cast<std::size_t>(member0 + 1)];
        cases.push_back({"not a number", lines, std::to_string(member0 + 2), "'1\\.2x3'"});
    }
    {   // the file ends after the text lines of member 1
        auto lines = good;
        // Keeps both text lines of member 1, so the end of file is met when its first value is
        // wanted.
        lines.resize(static_cast<std::size_t>(member1 + 1));
        cases.push_back({"no values", lines, "(" + std::to_string(member1 + 1) + "|" + std::to_string(member1 + 2) + ")",
                         "end of file"});
    }
    {   // the file ends inside the text lines of member 1
        auto lines = good;
        // Keeps the "member 1" line as the last one, so the second text line is missing.
        lines.resize(static_cast<std::size_t>(member1));
        cases.push_back({"no text line", lines, "(" + std::to_string(member1) + "|" + std::to_string(member1 + 1) + ")",
                         "end of file"});
    }
    {   // the x nodes end early
        auto lines = good;
        // Cuts right after the heading, which leaves no node at all.
        lines.resize(static_cast<std::size_t>(line_of(good, "x nodes")));
        cases.push_back({"no x nodes", lines, "[0-9]+", "end of file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("broken.cteq6", joined(c.lines));
        // The message has to give path, line, what was expected and what was found, in that order.
        testing::expect_load_fails(path, path + ":" + c.where + ": expected .*, found " + c.found);
    }
}

struct LimitCase {
    const char* what;
    std::function<void(HandTable&)> change;
    std::string message;  // after "cteq6read: FILE: "
};

TEST(Cteq6Read, RefusesTablesBeyondTheLimitsOfTheFormat) {
    auto nodes = [](std::size_t n, double first, double last) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = first + (last - first) * static_cast<double>(i) / static_cast<double>(n - 1);
        return v;
    };
    // Each case breaks one rule of an otherwise valid table. For npts the node counts are the
    // largest allowed, 97 and 21, and nflmax 5 means 8 columns, from -5 to 2: 97 * 21 * 8 = 16296.
    // A Q node equal to Lambda is refused because ln(Q / Lambda) is 0 there and has no logarithm.
    const std::vector<LimitCase> cases = {
        {"97 x nodes beyond node 0", [&](HandTable& t) { t.x = nodes(98, 0.0, 1.0); }, "nxtop = 97 is outside 3..96"},
        {"three x nodes", [](HandTable& t) { t.x = {0.0, 0.1, 1.0}; }, "nxtop = 2 is outside 3..96"},
        {"22 t nodes", [&](HandTable& t) { t.t_nodes = nodes(22, 2.0, 100.0); }, "nttop = 21 is outside 3..20"},
        {"three t nodes", [](HandTable& t) { t.t_nodes = {2.0, 10.0, 100.0}; }, "nttop = 2 is outside 3..20"},
        {"too many points", [&](HandTable& t) {
             t.x = nodes(97, 0.0, 1.0);
             t.t_nodes = nodes(21, 2.0, 100.0);
             t.nflmax = 5;
         }, "npts = 16296 exceeds 15360"},
        {"negative nflmax", [](HandTable& t) { t.nflmax = -1; }, "nflmax = -1 is negative"},
        {"negative nmem", [](HandTable& t) { t.nmem = -1; }, "nmem = -1 is negative"},
        {"a Q node at Lambda", [](HandTable& t) { t.t_nodes[0] = t.lambda; },
         "Q node 0 = 0.2 GeV is not above Lambda = 0.2 GeV"},
        {"x nodes out of order", [](HandTable& t) { t.x[2] = 0.005; }, "x node 2 = 0.005 does not rise above the node before it"},
        {"Lambda zero", [](HandTable& t) { t.lambda = 0.0; }, "Lambda = 0 GeV is not a positive number"},
    };
    testing::TempDir dir;
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        HandTable t = minimal_table();
        c.change(t);
        const std::string path = write_hand_table(dir, "limits.cteq6", t);
        testing::StopsThrow throws;
        testing::CapturedOutput out;
        EXPECT_THROW(testing::load_set(1, path), frame::Stopped);
        // The full output is compared, so a refusal prints this one line and nothing else.
        EXPECT_EQ(out.text(), " cteq6read: " + path + ": " + c.message + "\n");
    }
    HandTable t = minimal_table();
    t.x = nodes(98, 0.0, 1.0);
    const std::string path = write_hand_table(dir, "limits.cteq6", t);
    // Repeats one case with no throwing handler in place, since the loop's StopsThrow has ended,
    // to check the ordinary stop.
    KELVOR_EXPECT_STOP(testing::load_set(1, path), "nxtop = 97 is outside 3\\.\\.96");
}

// A member block (CTEQ) or record (GJR08) whose statement gives fewer values
// than its table holds: ended by a '/', or with a null value. Never a table
// with places left unread.
TEST(CteqRead, AStatementThatLeavesItsTableShortIsRefusedNamingFileAndLine) {
    testing::TempDir dir;
    HandTable cteq6 = minimal_table(1);  // 48 values a member, eight a line
    HandTable cteq65c = minimal_table(1);
    cteq65c.key = "cteq65c";              // 80 values a member
    const std::vector<std::string> gjr08 =
        testing::lines_of(write_model_set(dir, "model.gjr08", "gjr08", 0, {}, "GJR08VFnlo"));
    const std::vector<std::string> gjr08_light =
        testing::lines_of(write_model_set(dir, "light.gjr08", "gjr08", 0, {}, "GJR08FFnloE"));
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int line;             // the one changed, from 1
        std::string text;     // what it becomes
        std::string message;  // FILE:LINE the file and the line changed; empty: the set loads
        int named;            // the line the message names, if not the one changed
    };
    auto cteq = [](const HandTable& t, int member, int value_line) {
        const std::vector<std::string> lines = testing::split_lines(hand_table_text(t));
        return std::pair{lines, line_of(lines, "member " + std::to_string(member)) + 2 + value_line};
    };
    auto gjr = [](const std::vector<std::string>& lines, int record) {
        return std::pair{lines, testing::section_start(lines) + 1 + record};
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, std::pair<std::vector<std::string>, int> at, std::string text,
                   std::string message, int named = 0) {
        cases.push_back({what, std::move(at.first), at.second, std::move(text), std::move(message),
                         named > 0 ? named : at.second});
    };
    add("a '/' in the last member", cteq(cteq6, 1, 0), " 5 /",
        "cteq6read: FILE:LINE: the values of member 1 end after 1 of 48 (a '/' before the table is full)");
    add("a '/' in a member before the last", cteq(cteq6, 0, 2), " /",
        "cteq6read: FILE:LINE: the values of member 0 end after 16 of 48 (a '/' before the table is full)");
    // the statement goes on to the member's last line, whose last value is left over
    const int last_of_member1 = cteq(cteq6, 1, 5).second;
    add("a null value", cteq(cteq6, 1, 1), " 1,,3 4 5 6 7 8",
        "cteq6read: FILE:LINE: value 10 of the 48 of member 1 is left empty (a null value in its statement, "
        "lines " + std::to_string(last_of_member1 - 5) + ".." + std::to_string(last_of_member1) + ")",
        last_of_member1);
    add("a '/' after the last value", cteq(cteq6, 1, 5), " 1 2 3 4 5 6 7 8 /", "");
    add("a '/' before the first value of a CTEQ6.5 member", cteq(cteq65c, 0, 0), "/",
        "cteq65cread: FILE:LINE: the values of member 0 end after 0 of 80 (a '/' before the table is full)");
    add("a '/' in a GJR08 record", gjr(gjr08, 99 * 3 + 4), " 0.5 0.25 /",
        "gjrread: FILE:LINE: the record of member 0, x node 4, Q^2 node 5 ends after 2 of its 9 values "
        "(a '/' before the table is full)");
    add("a null value in a GJR08 record", gjr(gjr08_light, 7), " 0.5,,1 2 3 4 5",
        "gjrread: FILE:LINE: value 2 of the record of member 0, x node 1, Q^2 node 8 is left empty (a null value)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = c.lines;
        ASSERT_GT(c.line, 0);
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        const std::string path = dir.write("cut.set", joined(lines));
        if (c.message.empty()) {
            testing::load_set(1, path);
            continue;
        }
        std::string message = c.message;
        message.replace(message.find("FILE:LINE"), 9, path + ":" + std::to_string(c.named));
        {
            testing::StopsThrow throws;
            testing::CapturedOutput out;
            EXPECT_THROW(testing::load_set(1, path), frame::Stopped);
            EXPECT_EQ(out.text(), " " + message + "\n");
        }
        EXPECT_EQ(kelvor_open(path.c_str()), nullptr);
        EXPECT_NE(std::string(kelvor_error()).find(message), std::string::npos) << kelvor_error();
    }
}

}  // namespace
}  // namespace kelvor::cteqtest
