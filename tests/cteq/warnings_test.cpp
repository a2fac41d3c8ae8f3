// The warnings of the CTEQ backends count for the whole process: each case
// runs in a fresh process of the test program, where every counter and flag
// is at its start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/message.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

// Checks the exact text that successive evaluations print when x, Q or the parton code is out of
// range. outputs() repeats a request and captures each run separately, and compare() turns
// differences into a report, which is empty when all is as expected. Each case hands its report to
// expect_in_fresh_process. The expected lists read as one history, since a counter carries on from
// request to request: ten lines per warning, then this closing line, then silence.
const std::string suppressed = " more warning messages like the last suppressed.";

std::string repeated(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

// What each of the requests printed, compared with what was expected.
std::string compare(const std::vector<std::string>& printed, const std::vector<std::string>& expected) {
    // Reports can be joined with +, because agreement adds nothing. The loop runs over expected,
    // so printed must have at least as many entries.
    std::string problems;
    for (std::size_t r = 0; r < expected.size(); ++r)
        if (printed[r] != expected[r])
            problems += "request " + std::to_string(r + 1) + " printed\n" + printed[r] +
                        "instead of\n" + expected[r];
    return problems;
}

// Each request has a capture of its own, so the result shows in which request a counter ran out
// and not just the total.
template <class Request>
std::vector<std::string> outputs(int requests, Request request) {
    std::vector<std::string> out;
    for (int r = 0; r < requests; ++r) {
        testing::CapturedOutput captured;
        request();
        out.push_back(captured.text());
    }
    return out;
}

// The comparison is by character, so this text is tied to the x the requests use: 0.10000E-07 is
// 0.1 times 10^-7.
const std::string x_warning = " WARNING:  X= 0.10000E-07 OUT OF RANGE";  // x = 1e-8 below xlow
const std::string q_warning = " WARNING:  Q= 0.20000E+06 OUT OF RANGE";  // Q = 2e5 above qhigh

// One evaluation warns eight times and the limit is ten: 8 lines in the first request, the
// remaining 2 and the closing line in the second, nothing in the third.
TEST(Cteq6WarningsDeathTest, XWarningsEightThenTwoThenTheLastLine) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0));
        return compare(outputs(3, [] { evolve(1, 1e-8, 10.0); }),
                       {repeated(x_warning, 8), repeated(x_warning, 2) + suppressed + "\n", ""});
    });
}

// After the Q warnings have run out, the x warnings still have their full ten, again split 8 and
// 2.
TEST(Cteq6WarningsDeathTest, QWarningsCountOnTheirOwn) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0));
        return compare(outputs(4, [] { evolve(1, 0.1, 2e5); }),
                       {repeated(q_warning, 8), repeated(q_warning, 2) + suppressed + "\n", "", ""}) +
               // the x counter has not moved
               compare(outputs(3, [] { evolve(1, 1e-8, 10.0); }), {repeated(x_warning, 8), repeated(x_warning, 2) + suppressed + "\n", ""});
    });
}

TEST(Cteq6WarningsDeathTest, XAndQWarningsInterleavePerCode) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0));
        std::string first, second;
        for (int i = 0; i < 8; ++i) first += x_warning + "\n" + q_warning + "\n";
        // Warnings 9 and 10 of each kind. The tenth x line brings its closing line at once, before
        // the tenth Q line, because the two counters reach the limit separately.
        second = x_warning + "\n" + q_warning + "\n" + x_warning + "\n" + suppressed + "\n" + q_warning + "\n" +
                 suppressed + "\n";
        return compare(outputs(3, [] { evolve(1, 1e-8, 2e5); }), {first, second, ""});
    });
}

TEST(Cteq6WarningsDeathTest, AnOutOfRangeCodeWarnsOncePerProcess) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        const std::string four = write_model_set(dir, "four.cteq6", "cteq6", 0, {{"nflmax", "4"}});
        testing::load_set(1, four);
        // The same file in a second slot shows that the flag is not kept per slot.
        testing::load_set(2, four);
        const std::string warning =
            " Warning: Iparton out of range in CtQxCtq6Pdf:  " + frame::free_integer(5) + "\n";
        // With nflmax 4 the first code refused is 5. Code -5 in the same evaluation is already
        // silent, so a single line is expected.
        std::string problems = compare(outputs(2, [] { evolve(1, 0.1, 10.0); }), {warning, ""});
        problems += compare(outputs(1, [] {
                                evolve(2, 0.1, 10.0);
                                // A direct call with -7, a code that has not come up before, must
                                // stay silent too: the flag is not kept per code.
                                std::int32_t imem = 0, code = -7;
                                double x = 0.1, Q = 10.0;
                                CtQxCtq6Pdf(&imem, &code, &x, &Q);
                            }),
                            {""});
        // The missing warning must not change the answer: the refused codes still give 0 and c is
        // still evaluated.
        const Densities f = evolve(1, 0.1, 10.0);
        if (at(f, 5) != 0.0 || at(f, -5) != 0.0) problems += "b or bbar is not 0\n";
        if (!(at(f, 4) > 0.0)) problems += "c is not positive\n";
        return problems;
    });
}

// One evaluation of this variant uses up all ten lines, so the closing line already belongs to the
// first request.
TEST(Cteq65WarningsDeathTest, TenWarningsInOneRequestOfTheCharmVariant) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        testing::load_set(1, write_model_set(dir, "m.cteq65c", "cteq65c", 0));
        return compare(outputs(2, [] { evolve(1, 1e-8, 10.0); }), {repeated(x_warning, 10) + suppressed + "\n", ""});
    });
}

// A refused code prints no x warning, so an evaluation gives 6 + 1 = 7 x lines here instead of 8,
// and the second request has 3 left before the limit of ten. The CTEQ6.5 slot runs afterwards and
// shows the same 7 and 3, which it could not do if it shared the exhausted counter or the flag.
TEST(Cteq65WarningsDeathTest, CountApartFromTheCteq6Backend) {
    expect_in_fresh_process([] {
        testing::TempDir dir;
        testing::load_set(1, write_model_set(dir, "m.cteq6", "cteq6", 0, {{"nflmax", "4"}}));
        testing::load_set(2, write_model_set(dir, "m.cteq65", "cteq65", 0, {{"nflmax", "4"}}));
        const std::string ipart6 = " Warning: Iparton out of range in CtQxCtq6Pdf:  " + frame::free_integer(5) + "\n";
        const std::string ipart65 = " Warning: Iparton out of range in CtQxCtq65Pdf:  " + frame::free_integer(-5) + "\n";
        std::string problems = compare(outputs(3, [] { evolve(1, 1e-8, 10.0); }),
                                       {repeated(x_warning, 6) + ipart6 + x_warning + "\n",
                                        repeated(x_warning, 3) + suppressed + "\n", ""});
        // cteq65evolve: codes 1, 2, -1, -2, -3, -4 warn, -5 is out of range, then 0
        problems += compare(outputs(3, [] { evolve(2, 1e-8, 10.0); }),
                            {repeated(x_warning, 6) + ipart65 + x_warning + "\n",
                             repeated(x_warning, 3) + suppressed + "\n", ""});
        return problems;
    });
}

}  // namespace
}  // namespace kelvor::cteqtest
