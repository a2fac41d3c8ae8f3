// The example programs, run from the build tree on the demo sets: each exits
// 0 and prints the stated lines in the stated layouts and counts; the numbers
// they print are compared with the same quantities computed here through the
// slot interface on the same set files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tests/support/testing.hpp"

namespace {

using kelvor::frame::free_integer;
using kelvor::frame::free_real;
using kelvor::frame::message;

// Runs the demo programs as child processes and checks their standard output line by line. run()
// sets the environment, starts the command and splits the text; run_demo() does so with the demo
// prefix. The expected numbers come from this process: indexed() finds the file for a set number,
// load() puts it into a slot, and helpers such as gluon() and alphas() evaluate that slot.
// Expected lines are mostly built with the library's own message formatter and compared as text,
// so the values must agree in each printed digit.
const std::string programs = KELVOR_EXAMPLES_DIR;
const std::string prefix = KELVOR_DEMO_PREFIX;
const std::string sets = KELVOR_DEMO_SETS;
const std::string hyphens = " " + std::string(45, '-');

// The status stays -1 if the command could not be started or its shell did not exit normally, so
// it cannot be mistaken for an exit code. The lines carry no newline.
struct Output {
    int status = -1;
    std::vector<std::string> lines;
    std::string text;
};

// Runs a program with the environment given (other variables of the library
// unset) and collects its standard output.
Output run(const std::string& command, const std::map<std::string, std::string>& env) {
    // The child inherits the environment of this process, so values left by an earlier run have to
    // go first. What is set below remains set until the next call.
    unsetenv("KELVOR_PREFIX");
    unsetenv("KELVOR_PDFSETS_PATH");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    Output r;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.text.append(buffer, n);
    // pclose returns a wait status and not the exit code, which has to be extracted from it.
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Blank lines are kept as empty strings, so the line counts in the tests include them. Empty
    // output gives no lines at all.
    std::istringstream in(r.text);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

Output run_demo(const std::string& program) {
    return run(programs + "/" + program, {{"KELVOR_PREFIX", prefix}});
}

bool have(const std::string& file) { return std::filesystem::exists(sets + "/" + file); }

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body, before anything that needs the set.
#define REQUIRE_SET(file)                                                                  \
    if (!have(file)) GTEST_SKIP() << "the demo set " << file                               \
                                  << " was not written: this build lacks its family"

// Splits at white space. A word that is not a number becomes 0 without an error, so callers that
// read several values check the count first.
std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (std::string word; in >> word;) v.push_back(std::strtod(word.c_str(), nullptr));
    return v;
}

// The file the set index maps a number to, and its first number.
struct Indexed {
    std::string path;
    // The member to select is the set number minus this: in a range starting at 10100, number
    // 10103 is member 3.
    int first = 0;
};
// Takes the first range that contains the number, both ends included. If there is none, the test
// is marked as failed but continues with an empty path.
Indexed indexed(int number) {
    std::ifstream in(sets + "/pdfsets.index");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string range, file;
        words >> range >> file;
        // stoi stops at the dash, so "10100-10140" gives 10100 here and 10140 from the part after
        // the dash. An entry without a dash is a range of one number.
        const int first = std::stoi(range);
        const std::size_t dash = range.find('-');
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        if (first <= number && number <= last) return {sets + "/" + file, first};
    }
    ADD_FAILURE() << "set number " << number << " is not in the demo index";
    return {};
}

// The set's description lines, as a free-format line each.
std::vector<std::string> description_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    // Reading ends at the first line that is just "section", so later text cannot be taken for a
    // description. The 13 characters cut off are the length of "description: ", and the blank put
    // in front is the one that starts a free-format line.
    for (std::string line; std::getline(in, line) && line != "section";)
        if (line.rfind("description: ", 0) == 0) out.push_back(" " + line.substr(13));
    return out;
}

// The load has to come first, since the member is selected within the set the slot then holds.
void load(int nset, const std::string& path, int member = 0) {
    kelvor::testing::load_set(nset, path);
    kelvor::testing::select_member(nset, member);
}

// The 13 values run over flavours -6 to 6, so flavour i is at index i + 6 and the gluon, flavour
// 0, at 6. The interface takes pointers, hence the local copy of the slot number.
double gluon(int nset, double x, double Q) {
    std::int32_t n = nset;
    double f[13];
    evolvepdfm(&n, &x, &Q, f);
    return f[6];
}

double alphas(int nset, double Q) {
    std::int32_t n = nset;
    return alphaspdfm(&n, &Q);
}

// The parameter line of a numbered set in slot nset: W50513's four values and
// the two Lambdas, as the slot interface gives them.
std::vector<double> ranges_and_lambdas(int nset) {
    // Asks for member 0 whatever member is selected. The order matches columns 3 to 8 of the
    // printed parameter line, so callers compare element k with v[2 + k].
    std::int32_t n = nset, mem = 0;
    double v[6];
    getxminm(&n, &mem, &v[0]);
    getxmaxm(&n, &mem, &v[1]);
    getq2minm(&n, &mem, &v[2]);
    getq2maxm(&n, &mem, &v[3]);
    getlam4m(&n, &mem, &v[4]);
    getlam5m(&n, &mem, &v[5]);
    // Two pointers select the range constructor, which copies the six values out of the local
    // array.
    return {v, v + 6};
}

// Gives 0.01 to 0.09 for k = 1 to 9. The products are written this way because the lines are
// compared as text, and another form of the same product may round differently in the last bit.
double table_x(int k) { return static_cast<double>(10 * k) * 0.001; }

TEST(DemoUncert, PrintsTheUncertaintyTableOfTheErrorPairs) {
    REQUIRE_SET("MRST2006nnlo.QXgrid");
    const Output r = run_demo("demo_uncert");
    ASSERT_EQ(r.status, 0) << r.text;
    ASSERT_EQ(r.lines.size(), 14u) << r.text;

    const std::string path = sets + "/MRST2006nnlo.QXgrid";
    load(1, path);
    std::int32_t one = 1, n = 0, zero = 0;
    numberpdfm(&one, &n);
    // The members after the central one come in pairs: pair k is members 2k - 1 and 2k.
    const int neigen = n / 2;
    double xmin, xmax;
    getxminm(&one, &zero, &xmin);
    getxmaxm(&one, &zero, &xmax);
    EXPECT_EQ(r.lines[0], message().text("Number of eigensets in this fit = ").integer(neigen).line());
    EXPECT_EQ(r.lines[1], message().text("Valid x-range = [").real(xmin).text(", ").real(xmax).text("]").line());
    EXPECT_EQ(r.lines[2], " flavour =            4     Asymmetric (%)   Symmetric (%)");
    EXPECT_EQ(r.lines[3], "      x    Q**2    xf(x)    plus    minus      +-      ");

    // The sums, computed here member by member.
    const double xhigh = xmax * 0.8999999761581421;
    // Ten points evenly spaced in log10(x), from xmin at i = 0 to xhigh at i = 9.
    for (int i = 0; i < 10; ++i) {
        const std::string& line = r.lines[4 + static_cast<std::size_t>(i)];
        // The width is the sum of the columns read below: a blank, x in 10, Q**2 in 5, the density
        // in 10 and three percentages in 8 each, so 1 + 10 + 5 + 10 + 24 = 50.
        ASSERT_EQ(line.size(), 50u) << line;
        ASSERT_EQ(line[0], ' ');
        double x = std::pow(10.0, std::log10(xmin) + (i / 9.0) * (std::log10(xhigh) - std::log10(xmin)));
        double Q = 10.0, f[13];
        // The row before left the last member of the last pair selected, so the central member has
        // to be selected again.
        kelvor::testing::select_member(1, 0);
        evolvepdfm(&one, &x, &Q, f);
        const double c = f[10];
        double P = 0, M = 0, S = 0;
        for (int k = 1; k <= neigen; ++k) {
            kelvor::testing::select_member(1, 2 * k - 1);
            evolvepdfm(&one, &x, &Q, f);
            const double fp = f[10];
            kelvor::testing::select_member(1, 2 * k);
            evolvepdfm(&one, &x, &Q, f);
            const double fm = f[10];
            const double dp = fp - c, dm = fm - c;
            // The 0.0 keeps a pair that moves only one way out of the other sum. With c = 2, dp =
            // 0.3 and dm = -0.1, P gains 0.09, M 0.01 and S 0.4 squared; for that pair alone the
            // row would show 15, 5 and 10 percent. The factor 50 below stands for 100 times one
            // half, as S holds full differences between the two members.
            P += std::pow(std::max({dp, dm, 0.0}), 2);
            M += std::pow(std::min({dp, dm, 0.0}), 2);
            S += (fp - fm) * (fp - fm);
        }
        EXPECT_NEAR(std::stod(line.substr(1, 10)), x, 0.5e-7) << line;
        EXPECT_EQ(line.substr(11, 5), " 100.");
        EXPECT_EQ(line.substr(16, 10), kelvor::frame::field_es(c, 10, 2)) << line;
        EXPECT_EQ(line[19], '.');  // one digit before the point
        // The tolerance allows for rounding to two decimals, half a unit being 0.005, plus a
        // little slack.
        EXPECT_NEAR(std::stod(line.substr(26, 8)), 100 * std::sqrt(P) / c, 0.0051) << line;
        EXPECT_NEAR(std::stod(line.substr(34, 8)), 100 * std::sqrt(M) / c, 0.0051) << line;
        EXPECT_NEAR(std::stod(line.substr(42, 8)), 50 * std::sqrt(S) / c, 0.0051) << line;
    }
}

TEST(DemoGluon, PrintsThirtyOneBlocksOfTheParametrisedSet) {
    REQUIRE_SET("Quindel_100.QXpdf");
    const Output r = run_demo("demo_gluon");
    ASSERT_EQ(r.status, 0) << r.text;
    // One blank line, then 31 blocks of 17: five heading lines, nine rows, a blank, the alpha_s
    // line and another blank.
    ASSERT_EQ(r.lines.size(), 1u + 31u * 17u);
    EXPECT_EQ(r.lines[0], "");
    load(1, sets + "/Quindel_100.QXpdf");
    for (int i = 1; i <= 31; ++i) {
        const auto* b = &r.lines[1 + 17 * static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(b[0], hyphens);
        EXPECT_EQ(b[1], message().text("PDF set ").integer(i).line());
        EXPECT_EQ(b[2], "");
        EXPECT_EQ(b[3], " x*Gluon");
        EXPECT_EQ(b[4], "    x     Q=10 GeV     Q=100 GeV    Q=1000 GeV");
        kelvor::testing::select_member(1, i);
        for (int k = 1; k <= 9; ++k) {
            const double x = table_x(k);
            EXPECT_EQ(b[4 + k], message().real(x).real(gluon(1, x, 10)).real(gluon(1, x, 100))
                                    .real(gluon(1, x, 1000)).line())
                << "member " << i;
        }
        EXPECT_EQ(b[14], "");
        // The programs do not share one scale: 91.71 here, 91.18 in demo_setinfo and demo_upquark,
        // 91.187 in demo_photon. With the line compared as text, each test has to use the scale of
        // its own program.
        EXPECT_EQ(b[15], message().text("alpha_S(M_Z) = ").real(alphas(1, 91.71)).line());
        EXPECT_EQ(b[16], "");
    }
}

TEST(DemoLoad, LoadQuietlyAndFailLoudlyWithoutTheirSet) {
    REQUIRE_SET("NNPDF10_100.QXgrid");
    for (const char* program : {"demo_load", "demo_cxx_load"}) {
        const Output r = run_demo(program);
        EXPECT_EQ(r.status, 0) << program << r.text;
        EXPECT_EQ(r.text, "") << program;
        // An empty directory as prefix leaves the program without its set file. It must then exit
        // with 1 and name the file on standard output, the only stream run() collects here.
        kelvor::testing::TempDir empty;
        const Output missing = run(programs + "/" + program, {{"KELVOR_PREFIX", empty.path().string()}});
        EXPECT_EQ(missing.status, 1) << program;
        EXPECT_NE(missing.text.find("NNPDF10_100.QXgrid"), std::string::npos) << missing.text;
    }
}

TEST(DemoSetinfo, PrintsThreeNumberedSetsAndTheirGluonTable) {
    const Output r = run_demo("demo_setinfo");
    ASSERT_EQ(r.status, 0) << r.text;
    const int numbers_of[3] = {20200, 391, 231};
    // Position of the next line to check. It has to be counted along because the number of
    // description lines differs between sets.
    std::size_t at = 0;
    for (int i = 1; i <= 3; ++i) {
        const int number = numbers_of[i - 1];
        const Indexed set = indexed(number);
        load(i, set.path, number - set.first);
        ASSERT_LT(at, r.lines.size());
        EXPECT_EQ(r.lines[at++], message().text("PDF set ").integer(i).text(" is PDF set number ")
                                     .integer(number).line());
        for (const std::string& d : description_lines(set.path)) EXPECT_EQ(r.lines[at++], d);
        EXPECT_EQ(r.lines[at++],
                  " PDF number, alpha_s(mz), xmin, xmax, q2min, q2max, lambda4, lambda5");
        const auto v = numbers(r.lines[at++]);
        // The set number, alpha_s, then the six values in the order of ranges_and_lambdas.
        ASSERT_EQ(v.size(), 8u);
        EXPECT_EQ(v[0], number);
        const auto expected = ranges_and_lambdas(i);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(v[2 + k], expected[k]) << "value " << k + 2;
        if (i == 1) {
            EXPECT_EQ(v[1], alphas(1, 91.18));  // see the disabled test below
        }
        EXPECT_EQ(r.lines[at++], hyphens);
    }
    // What remains is three heading lines, nine rows and eight closing lines. Of the closing lines
    // only the first and the last are compared.
    ASSERT_EQ(r.lines.size(), at + 3 + 9 + 8) << r.text;
    EXPECT_EQ(r.lines[at++], " x*gluon at Q = 100 GeV");
    EXPECT_EQ(r.lines[at++],
              message().text("PDF sets: ").integer(20200).integer(391).integer(231).line());
    EXPECT_EQ(r.lines[at++], hyphens);
    // Slots 1 to 3 still hold the three sets loaded in the loop above, one per column.
    for (int k = 1; k <= 9; ++k) {
        const double x = table_x(k);
        EXPECT_EQ(r.lines[at++],
                  message().real(x).real(gluon(1, x, 100)).real(gluon(2, x, 100)).real(gluon(3, x, 100)).line());
    }
    // 27 is three sets times nine rows.
    EXPECT_EQ(r.lines[at], " Density evaluations of the numbered sets:" + std::string(" ") + free_integer(27));
    EXPECT_EQ(r.lines.back(), " Sets selected with pdfset: " + free_integer(30));
}

TEST(DemoUpquark, StepsThroughFortyOneNumbersOfOneSet) {
    const Output r = run_demo("demo_upquark");
    ASSERT_EQ(r.status, 0) << r.text;
    const Indexed set = indexed(10100);
    const auto description = description_lines(set.path);
    // Each of the 41 blocks has 13 lines: the rule, alpha_s, two headings and nine rows. The
    // description is printed once, in the first block.
    ASSERT_EQ(r.lines.size(), 41u * 13u + description.size()) << r.text;
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), hyphens), 41);
    kelvor::testing::load_set(1, set.path);
    std::size_t at = 0;
    for (int i = 0; i <= 40; ++i) {
        EXPECT_EQ(r.lines[at++], hyphens);
        if (i == 0) {
            for (const std::string& d : description) EXPECT_EQ(r.lines[at++], d);
        }
        // The file is loaded once, before the loop, and after that only the member changes. This
        // holds only if all 41 numbers lie in the same index entry's file.
        ASSERT_EQ(indexed(10100 + i).path, set.path);
        kelvor::testing::select_member(1, 10100 + i - set.first);
        EXPECT_EQ(r.lines[at++], message().text("Alpha_s(Mz)=").real(alphas(1, 91.18)).line());
        EXPECT_EQ(r.lines[at++], " x*up");
        EXPECT_EQ(r.lines[at++], "    x     Q2=10 GeV     Q=100 GeV    Q=1000 GeV");
        for (int k = 1; k <= 9; ++k) {
            const double x = table_x(k);
            kelvor::frame::Message expected = message();
            expected.real(x);
            for (double Q : {10.0, 100.0, 1000.0}) {
                std::int32_t one = 1;
                double xv = x, f[13];
                evolvepdfm(&one, &xv, &Q, f);
                // Subtracting and adding ubar can change the last bit compared with f[8] alone,
                // and the line is compared as text, so the sum must not be simplified.
                expected.real((f[8] - f[4]) + f[4]);  // u valence + ubar sea
            }
            EXPECT_EQ(r.lines[at++], expected.line()) << "set number " << 10100 + i;
        }
    }
}

TEST(DemoPhoton, PrintsTheSameNineBlocksThreeTimes) {
    const Output r = run_demo("demo_photon");
    ASSERT_EQ(r.status, 0) << r.text;
    // Three rounds of three sets, each set with a rule, a parameter line and nine rows, so 11
    // lines per block and 33 per round.
    ASSERT_EQ(r.lines.size(), 9u * 11u) << r.text;
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), hyphens), 9);
    // Only the first round is checked against computed values below; the other two need only
    // repeat it exactly.
    const std::vector<std::string> round(r.lines.begin(), r.lines.begin() + 33);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 33, r.lines.begin() + 66), round);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 66, r.lines.end()), round);

    const int numbers_of[3] = {20200, 20201, 231};
    for (int j = 1; j <= 3; ++j) {
        const int number = numbers_of[j - 1];
        const Indexed set = indexed(number);
        // Each set gets its own slot, so two numbers that belong to one file, at different
        // members, can be held side by side.
        load(j, set.path, number - set.first);
        const auto* b = &round[11 * static_cast<std::size_t>(j - 1)];
        EXPECT_EQ(b[0], hyphens);
        // Compares the number as printed, with its padding, which the parsed values below no
        // longer show.
        EXPECT_EQ(b[1].substr(0, 12), " " + free_integer(number));
        const auto v = numbers(b[1]);
        ASSERT_EQ(v.size(), 8u) << b[1];
        const auto expected = ranges_and_lambdas(j);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(v[2 + k], expected[k]) << "value " << k + 2;
        if (j == 1) {
            EXPECT_EQ(v[1], alphas(1, 91.187));  // see the disabled test below
        }
        for (int k = 1; k <= 9; ++k) {
            const double x = table_x(k);
            EXPECT_EQ(b[1 + k], message().real(x).real(gluon(j, x, 100)).line());
        }
    }
}

// alpha_s as the numbered programs print it is that of the set pdfset
// selected, in whichever place.
TEST(DemoPhoton, PrintsTheAlphasOfEachSelectedSet) {
    const Output r = run_demo("demo_photon");
    ASSERT_EQ(r.status, 0) << r.text;
    const int numbers_of[3] = {20200, 20201, 231};
    for (int j = 1; j <= 3; ++j) {
        const Indexed set = indexed(numbers_of[j - 1]);
        load(j, set.path, numbers_of[j - 1] - set.first);
        EXPECT_EQ(numbers(r.lines[11 * static_cast<std::size_t>(j - 1) + 1])[1], alphas(j, 91.187))
            << "set number " << numbers_of[j - 1];
    }
}

TEST(DemoPaths, PrintsThePathsTheEnvironmentSets) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string prefix, index, sets;
    };
    // The first case derives the index and the sets path from the prefix. In the second,
    // KELVOR_PDFSETS_PATH replaces both of them while the prefix stays as it was.
    for (const Case& c :
         {Case{{{"KELVOR_PREFIX", "/opt/hep"}},
               "/opt/hep",
               "/opt/hep/share/kelvor/pdfsets/pdfsets.index",
               "/opt/hep/share/kelvor/pdfsets"},
          Case{{{"KELVOR_PREFIX", "/opt/hep"}, {"KELVOR_PDFSETS_PATH", "/data/sets"}},
               "/opt/hep",
               "/data/sets/pdfsets.index",
               "/data/sets"}}) {
        const Output r = run(programs + "/demo_paths", c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text, "Prefix path:   " + c.prefix + "\nIndex path:    " + c.index +
                              "\nPDF sets path: " + c.sets + "\n");
    }
}

TEST(RunExamples, RunsAllEightProgramsUnderHeadings) {
    // The prefix is passed as an argument and both variables are unset, so the script cannot
    // depend on the environment. Standard error is merged in, so that its messages appear in the
    // text shown on failure.
    const Output r = run(std::string(KELVOR_RUN_EXAMPLES) + " " + prefix + " 2>&1", {});
    EXPECT_EQ(r.status, 0) << r.text;
    int headings = 0;
    // rfind with position 0 matches only at the start of the line, and the comparison adds 1 or 0
    // to the count.
    for (const std::string& line : r.lines) headings += line.rfind("==== demo_", 0) == 0;
    EXPECT_EQ(headings, 8) << r.text;
}

}  // namespace
