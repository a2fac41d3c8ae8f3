// Shared test helpers: a temporary directory, captured standard output, and
// fatal stops turned into exceptions.
#pragma once

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "frame/message.hpp"
#include "frame/stop.hpp"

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

// Loads a set file into a slot (member 0 selected), and selects a member,
// through the public slot interface.
void load_set(int nset, const std::string& path);
void select_member(int nset, int member);

// While alive, a fatal stop throws kelvor::frame::Stopped instead of exiting.
class StopsThrow {
public:
    StopsThrow();
    ~StopsThrow();

private:
    void (*previous_)(int);
};

}  // namespace kelvor::testing
