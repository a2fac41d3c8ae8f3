// Hostile input through the public interface, one table entry per family:
// the family's set as its writer makes it, the edges of its lattice, and what
// its algorithm and notes give at each point of the sweep (numbers, NaN, the
// arithmetic of an infinity, or its message and exit status), plus how a
// file of the family is cut in the file-shape tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testing.hpp"

namespace kelvor::hostile {

// What a call gives at one point by the family's algorithm, and the lines
// it prints (its warnings, or the message before a stop), exactly.
struct Outcome {
    enum class Kind {
        numbers,     // finite values
        nan,         // NaN (a NaN input): the gluon NaN, the others NaN or 0
        arithmetic,  // whatever the arithmetic gives (an infinity or NaN may come out)
        stop,        // the lines, then the stop with `status`
    };
    Kind kind = Kind::numbers;
    std::vector<std::string> lines;
    int status = 0;
    // warnings the family prints only while its per-process counters allow
    // (Family::counted_limit): printed before `lines`, in this order, each
    // possibly left out
    std::vector<std::string> counted = {};
};
inline Outcome numbers(std::vector<std::string> lines = {}) {
    return {Outcome::Kind::numbers, std::move(lines), 0};
}
inline Outcome nan(std::vector<std::string> lines = {}) {
    return {Outcome::Kind::nan, std::move(lines), 0};
}
inline Outcome arithmetic(std::vector<std::string> lines = {}) {
    return {Outcome::Kind::arithmetic, std::move(lines), 0};
}
inline Outcome stop(std::string message, int status = 1) {
    return {Outcome::Kind::stop, {std::move(message)}, status};
}

struct Family {
    std::string what;  // the writer's family key, which the test is named after
    // the swept set: highest member and writer options ("key" -> "value")
    int members = 2;
    std::map<std::string, std::string> options;
    // the edges of the set's lattice (x, and Q in GeV), each swept just
    // below, at and just above
    std::vector<double> x_edges, q_edges;
    bool photon = false;  // the family gives a photon density
    // entries (flavours -6..6) the family sets to zero wherever it gives
    // numbers
    std::vector<int> always_zero;
    // what evolve gives at (x, Q) for a member, and alpha_s at Q
    Outcome (*densities)(const Family& family, int member, double x, double Q) = nullptr;
    Outcome (*alphas)(const Family& family, int member, double Q) = nullptr;

    // The file-shape tests: the set cut (highest member), and how many lines
    // of its section reach to the end of member 0 (0: the whole section).
    int cut_members = 1;
    int first_member_lines = 0;
    // A family whose warnings fall silent after a number per process: how
    // many counted lines one sweep may print in all, and the line printed
    // once when a counter runs out.
    int counted_limit = 0;
    std::string counted_suppressed = {};

    // the set the cut file's slot holds before (highest member; -1: one
    // member more than the cut set)
    int previous_members = -1;
};

// gtest prints a family by its key.
void PrintTo(const Family* family, std::ostream* out);

// The families built, in a fixed order.
const std::vector<const Family*>& families();

// A family's set written into the directory with its options.
std::string write_family_set(const testing::TempDir& dir, const Family& family,
                             const std::string& file, int members);

// What the free-format message line of these items reads (the families'
// messages that show numbers).
std::string message_line(const std::string& text, double a);
std::string message_line(const std::string& text, double a, double b);

}  // namespace kelvor::hostile
