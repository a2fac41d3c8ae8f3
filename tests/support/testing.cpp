/*
 * Wraps the library's pointer-based calls in plain C++ functions and adds helpers that write,
 * split and edit set files. Temporary directories, captured output and throwing stops are scoped
 * objects that undo their effect in the destructor, so nested ones have to end in reverse order.
 * Checks in which a stop must end the process, or that need a fresh process, run in a child
 * through EXPECT_EXIT. A slot has to be loaded before a member is selected or a value read from
 * it.
 */
#include "tests/support/testing.hpp"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::testing {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("kelvor-test-" + std::to_string(rd()));
        // create_directory returns false when the directory is already there, so a name taken by
        // another test process leads to a new number and not to a shared directory. Other failures
        // throw and end the loop.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    std::string p = file(name);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

CapturedOutput::CapturedOutput() : file_(std::tmpfile()), previous_(frame::output()) {
    frame::set_output(file_);
}

CapturedOutput::~CapturedOutput() {
    // The previous stream goes back first; closing first would leave the library writing to a
    // closed file.
    frame::set_output(previous_);
    std::fclose(file_);
}

std::string CapturedOutput::text() {
    std::fflush(file_);
    // Writing leaves the position at the end of the file, so it equals the number of bytes
    // captured.
    long end = std::ftell(file_);
    std::string s(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    // Moves back to the end so that later output is appended; C also requires a reposition between
    // reading and writing the same stream.
    std::fseek(file_, 0, SEEK_END);
    return s;
}

std::string write_model_set(const TempDir& dir, const std::string& family, const std::string& file,
                            const tools::SetOptions& options, const tools::ReferenceModel& model) {
    const std::string path = dir.file(file);
    EXPECT_TRUE(tools::write_set(family, path, options, model)) << path;
    return path;
}

void load_set(int nset, const std::string& path) {
    std::int32_t n = nset;
    // The length is passed beside the pointer, so the path needs no terminator.
    initpdfsetbynamem(&n, path.data(), path.size());
}

void select_member(int nset, int member) {
    std::int32_t n = nset, m = member;
    initpdfm(&n, &m);
}

std::array<double, 13> xf(int slot, double x, double Q) {
    std::array<double, 13> f;
    // An unlikely value in each place, so an entry the call leaves unwritten stands out.
    f.fill(-12345.0);
    std::int32_t n = slot;
    evolvepdfm(&n, &x, &Q, f.data());
    return f;
}

double root_of(double q2) {
    double q = std::sqrt(q2);
    // Rounding can put the square of sqrt(q2) beside q2, so the two neighbouring doubles are tried
    // as well. 49 gives 7 at once; for 2 none of the three squares back exactly and the result is
    // NaN, which compares equal to nothing.
    for (double c : {q, std::nextafter(q, 0.0), std::nextafter(q, 2 * q)})
        if (c * c == q2) return c;
    return std::numeric_limits<double>::quiet_NaN();
}

double alphas(int slot, double Q) {
    std::int32_t n = slot;
    return alphaspdfm(&n, &Q);
}

void expect_in_fresh_process(const std::function<std::string()>& body) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style GoogleTest starts the test program anew for the child instead of just forking,
    // so the body does not inherit library state from this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = body();
            std::fputs(problems.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

void expect_counts_recorded(const std::string& family, int slot, int members, int ndef) {
    TempDir dir;
    tools::SetOptions options;
    options.name = "COUNTS";
    options.members = members;
    options.extra["ndef"] = std::to_string(ndef);
    const std::string path = dir.file("counts.set");
    ASSERT_TRUE(tools::write_set(family, path, options));
    load_set(slot, path);
    EXPECT_EQ(NAME.nmem[slot - 1], members);
    EXPECT_EQ(NAME.ndef[slot - 1], ndef);
}

void expect_slots_keep_their_own_sets(const std::string& first, const std::string& second) {
    load_set(1, first);
    select_member(1, 2);
    const auto before = xf(1, 0.01, 5.0);
    const double alphas_before = alphas(1, 5.0);

    load_set(2, second);
    load_set(3, second);
    const auto other = xf(2, 0.01, 5.0);
    // Guards the checks that follow: if both sets gave the same value here, finding a slot
    // unchanged would prove nothing.
    EXPECT_NE(at(other, 0), at(before, 0));
    EXPECT_EQ(xf(1, 0.01, 5.0), before) << "loading slots 2 and 3 changed slot 1";
    EXPECT_EQ(alphas(1, 5.0), alphas_before);
    EXPECT_EQ(xf(3, 0.01, 5.0), other);

    // and reloading slot 1 with the other set replaces only slot 1
    load_set(1, second);
    EXPECT_EQ(xf(1, 0.01, 5.0), other);
    load_set(2, first);
    // The values kept in before were taken with member 2, so the first set must have at least that
    // many members.
    select_member(2, 2);
    EXPECT_EQ(xf(2, 0.01, 5.0), before);
    EXPECT_EQ(alphas(2, 5.0), alphas_before);
    EXPECT_EQ(xf(1, 0.01, 5.0), other);
}

// The exit code has meaning only after a normal exit, so that is tested first; a child killed by a
// signal does not count as a clean failure.
bool exited_with_failure(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

void expect_load_fails(const std::string& path, const std::string& message) {
    EXPECT_EXIT(
        {
            frame::set_output(stderr);
            load_set(1, path);
        },
        exited_with_failure, message);
}

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& path) { return split_lines(text_of(path)); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the newline, so a text gives the same lines with or without one at its end,
    // while empty lines in between are kept.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string s;
    // A count beyond the end takes all lines, and each one gets its newline back.
    for (std::size_t n = 0; n < count && n < lines.size(); ++n) s += lines[n] + "\n";
    return s;
}

int section_start(const std::vector<std::string>& lines) {
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n] == "section") return static_cast<int>(n) + 2;
    return -1;
}

std::string replace_line(std::string text, const std::string& line_start, int n,
                         const std::string& replacement) {
    std::size_t at = 0;
    for (int k = 0; k <= n; ++k) {
        // n counts matches from 0, and searching from at + 1 keeps the last match from being found
        // again. The text may match anywhere in a line, not just at its start.
        at = text.find(line_start, k == 0 ? 0 : at + 1);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << line_start;
            return text;
        }
    }
    const std::size_t value = at + line_start.size();
    // Keeps the matched text and replaces what follows it up to the newline.
    return text.replace(value, text.find('\n', value) - value, replacement);
}

namespace {
// Leaves by exception instead of returning, so the code that asked for the stop does not run on.
void throw_stopped(int status) { throw frame::Stopped{status}; }
}  // namespace

StopsThrow::StopsThrow() : previous_(frame::set_stop_handler(throw_stopped)) {}
StopsThrow::~StopsThrow() { frame::set_stop_handler(previous_); }

}  // namespace kelvor::testing
