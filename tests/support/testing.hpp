// Shared test helpers: a temporary directory, captured standard output, fatal
// stops turned into exceptions, the slot interface in a test's terms, and the
// lines of a set file for writing damaged copies of it.
#pragma once

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "tools/model.hpp"
#include "tools/set_writer.hpp"

// Expects the statement to end the process with status 1 after printing a
// message that matches the regex. The library writes its messages on standard
// output; inside the dying child they are sent to standard error, where the
// death test looks.
#define KELVOR_EXPECT_STOP(statement, regex)                      \
    EXPECT_EXIT(                                                  \
        {                                                         \
            kelvor::frame::set_output(stderr);                    \
            kelvor::frame::set_stop_handler(nullptr);             \
            statement;                                            \
        },                                                        \
        ::testing::ExitedWithCode(1), regex)

namespace kelvor::testing {

// A parameterised case's name from its `what` field, blanks turned into '_'.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    }
};

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // writes text to a file in the directory and returns its path
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Captures what the library writes through its message sink while alive.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string text();  // everything written so far

private:
    std::FILE* file_;
    std::FILE* previous_;
};

// Writes a set of the family with kelvor-mkset's writer framework to dir/file
// and returns its path; a failing writer fails the test.
std::string write_model_set(const TempDir& dir, const std::string& family, const std::string& file,
                            const tools::SetOptions& options, const tools::ReferenceModel& model = {});

// Loads a set file into a slot (member 0 selected), and selects a member,
// through the public slot interface.
void load_set(int nset, const std::string& path);
void select_member(int nset, int member);

// The thirteen densities evolvepdfm writes for the slot, flavours -6..6 (every
// entry is filled with -12345 before, so an entry left unwritten shows).
std::array<double, 13> xf(int slot, double x, double Q);
inline double at(const std::array<double, 13>& f, int flavour) {
    return f[static_cast<std::size_t>(flavour + 6)];
}
double alphas(int slot, double Q);  // alphaspdfm
// A Q whose square is q2 exactly, or NaN if the doubles next to sqrt(q2) miss it.
double root_of(double q2);

// Runs body in a fresh process of the test program (started again, so every
// process-wide counter and flag is at its start); body returns "" if all it
// checked holds, else what failed, which the expectation then shows.
void expect_in_fresh_process(const std::function<std::string()>& body);

// A set of the family written with `members` members and the writer's option
// ndef loaded into the slot: NAME records both for the slot.
void expect_counts_recorded(const std::string& family, int slot, int members, int ndef);

// Slots keep their own sets: `first` (three members or more; member 2
// selected) loaded into slot 1 and `second` (whose densities differ) into
// slots 2 and 3, then slot 1 reloaded with second and slot 2 with first. Each
// slot answers densities and alpha_s at (x, Q) = (0.01, 5) from its own set
// throughout.
void expect_slots_keep_their_own_sets(const std::string& first, const std::string& second);

// For EXPECT_EXIT: the child ended by exit with a status other than 0.
bool exited_with_failure(int status);
// Expects loading the set file into slot 1 to end the process with a failure
// status after printing a message that matches the regex.
void expect_load_fails(const std::string& path, const std::string& message);

// A file's whole text, and its lines without their ends.
std::string text_of(const std::string& path);
std::vector<std::string> lines_of(const std::string& path);
// The lines of a text, without their ends.
std::vector<std::string> split_lines(const std::string& text);
// The first `count` lines (all by default), each ended by a newline.
std::string joined(const std::vector<std::string>& lines, std::size_t count = static_cast<std::size_t>(-1));
// The line number (from 1) of the line after the first "section" line, -1 if none.
int section_start(const std::vector<std::string>& lines);
// The text with the n-th occurrence (from 0) of `line_start` continued by
// `replacement` up to the line's end.
std::string replace_line(std::string text, const std::string& line_start, int n,
                         const std::string& replacement);

// A suite over one set file, written and parsed on its own once for the
// suite; slot 1 holds the set at the start of every test. Derived gives
//   static std::string write(const TempDir& dir);     // returns the file's path
//   static Reference parse(const std::string& path);
// Held by pointer: a death test's child must not remove the directory on its
// way out.
template <class Derived, class Reference>
class SetSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        path = new std::string(Derived::write(*dir));
        reference = new Reference(Derived::parse(*path));
    }
    static void TearDownTestSuite() {
        delete reference;
        delete path;
        delete dir;
        reference = nullptr;
        path = nullptr;
        dir = nullptr;
    }
    void SetUp() override { load_set(1, *path); }

    static inline TempDir* dir = nullptr;
    static inline std::string* path = nullptr;
    static inline Reference* reference = nullptr;
};

// While alive, a fatal stop throws kelvor::frame::Stopped instead of exiting.
class StopsThrow {
public:
    StopsThrow();
    ~StopsThrow();

private:
    void (*previous_)(int);
};

}  // namespace kelvor::testing
