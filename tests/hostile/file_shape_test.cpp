// Set files as they arrive: with CRLF line ends, without a final line end or
// with a leading byte-order mark they read exactly as the plain file; cut at a line of the first member
// (every line, within a reading budget: see cut_lines) or at a byte within a
// line, they stop with a message naming the file and the line, and the slot
// keeps the set it held, which still evaluates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a caller sees of a slot, bit for bit: densities, photon and alpha_s
// of every member at a few points (a call that stops enters its status),
// the member count, NAME's entries and the masses. The slot is left at the
// member it had.
std::vector<std::uint64_t> view(int slot) {
    std::vector<std::uint64_t> v;
    std::int32_t n = slot, nmem = 0, member = 0;
    numberpdfm(&n, &nmem);
    getnmem(&n, &member);
    v.push_back(static_cast<std::uint32_t>(nmem));
    v.push_back(static_cast<std::uint32_t>(member));
    const std::size_t s = static_cast<std::size_t>(slot - 1);
    for (int k = 0; k < 16; ++k) v.push_back(static_cast<unsigned char>(NAME.name[s][k]));
    v.push_back(static_cast<std::uint32_t>(NAME.nmem[s]));
    v.push_back(static_cast<std::uint32_t>(NAME.ndef[s]));
    for (double m : {masses_ZEP.charm[s], masses_ZEP.bottom[s], masses_ZEP.top[s]})
        v.push_back(std::bit_cast<std::uint64_t>(m));
    auto put_stop = [&](const frame::Stopped& e) {
        v.push_back(0x5354'4f50'0000'0000ull | static_cast<std::uint32_t>(e.status));
    };
    for (std::int32_t m = 0; m <= nmem; ++m) {
        try {
            initpdfm(&n, &m);
        } catch (const frame::Stopped& e) {
            put_stop(e);
            continue;
        }
        for (double x : {2e-4, 0.01, 0.2, 0.6})
            for (double Q : {1.5, 5.0, 20.0, 100.0}) {
                double f[13], photon = 0.0;
                try {
                    evolvepdfphotonm(&n, &x, &Q, f, &photon);
                    for (double d : f) v.push_back(std::bit_cast<std::uint64_t>(d));
                    v.push_back(std::bit_cast<std::uint64_t>(photon));
                } catch (const frame::Stopped& e) {
                    put_stop(e);
                }
            }
        for (double Q : {1.5, 10.0, 91.1876}) {
            try {
                v.push_back(std::bit_cast<std::uint64_t>(alphaspdfm(&n, &Q)));
            } catch (const frame::Stopped& e) {
                put_stop(e);
            }
        }
    }
    initpdfm(&n, &member);
    return v;
}

// The offsets at which each line of the text starts (and its end).
std::vector<std::size_t> line_starts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n') starts.push_back(k + 1);
    if (starts.back() != text.size()) starts.push_back(text.size());
    return starts;
}

// The number (from 1) of the section's first line.
int section_first_line(const std::string& text) {
    const std::size_t at = text.find("\nsection\n");
    EXPECT_NE(at, std::string::npos);
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at) + 9, '\n')) +
           1;
}

// The lines to cut at, from the last down. A cut at line L reads the L - 1
// lines before it, so cutting at every line of a large member reads the file
// thousands of times over. Every line is cut while what the cuts read in all
// stays within a budget (2 GB; 300 MB under the address sanitizer, where a
// load runs several times slower; KELVOR_HOSTILE_EVERY_LINE=1 lifts it).
// Beyond it: every line of the member's first and last 256, and every s-th
// line between, s the smallest step within the budget.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::vector<int> cut_lines(const std::vector<std::size_t>& starts, int first, int last) {
    const char* every = std::getenv("KELVOR_HOSTILE_EVERY_LINE");
    const bool unlimited = every != nullptr && std::string(every) == "1";
    const double budget = sanitized ? 3e8 : 2e9;
    for (int step = 1;; ++step) {
        std::vector<int> cuts;
        double read = 0;
        for (int cut = last; cut >= first; --cut) {
            if (cut - first < 256 || last - cut < 256 || (cut - first) % step == 0) {
                cuts.push_back(cut);
                read += static_cast<double>(starts[static_cast<std::size_t>(cut - 1)]);
            }
        }
        if (unlimited || read <= budget || cuts.size() <= 512) return cuts;
    }
}

int previous_members(const Family& fam) {
    return fam.previous_members >= 0 ? fam.previous_members : fam.cut_members + 1;
}

class FileShapes : public ::testing::TestWithParam<const Family*> {};

TEST_P(FileShapes, CrlfLineEndsByteOrderMarkAndMissingFinalLineEndReadAsThePlainFile) {
    const Family& fam = *GetParam();
    testing::TempDir dir;
    const std::string plain_path = write_family_set(dir, fam, "plain.set", fam.cut_members);
    const std::string plain = text_of(plain_path);
    ASSERT_EQ(plain.back(), '\n');
    std::string crlf;
    for (char c : plain) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    testing::load_set(1, plain_path);
    const auto want = view(1);
    struct Variant {
        const char* what;
        std::string text;
    };
    const Variant variants[] = {
        {"CRLF line ends", crlf},
        {"no final line end", plain.substr(0, plain.size() - 1)},
        {"CRLF line ends and no final line end", crlf.substr(0, crlf.size() - 2)},
        // as an editor may save it: a UTF-8 byte-order mark first
        {"a byte-order mark", "\xEF\xBB\xBF" + plain},
        {"a byte-order mark and CRLF line ends", "\xEF\xBB\xBF" + crlf},
    };
    for (const Variant& v : variants) {
        testing::load_set(2, dir.write(std::string("variant.set"), v.text));
        EXPECT_TRUE(view(2) == want) << v.what << " read differently";
    }
}

// Loads the cut file into slot 2 under a throwing stop handler: it must
// stop with status 1 and a line "FILE:N:" with N in [first, last]; slot 2
// must then give what it gave before. Empty if so, otherwise what happened.
std::string cut_load_fault(const std::string& path, int first, int last,
                           const std::vector<std::uint64_t>& before) {
    std::string output;
    int status = -1;
    {
        frame::MessageLog log;
        try {
            testing::load_set(2, path);
        } catch (const frame::Stopped& s) {
            status = s.status;
        }
        output = log.text();
    }
    if (status == -1) return "the cut file loaded";
    if (status != 1) return "stopped with status " + std::to_string(status);
    static const std::regex named(R"(([^\s']+):([0-9]+):)");
    bool named_line = false;
    for (std::sregex_iterator it(output.begin(), output.end(), named), end; it != end; ++it) {
        const int n = std::stoi((*it)[2]);
        if ((*it)[1] == path && n >= first && n <= last) named_line = true;
    }
    if (!named_line)
        return "the message does not name the file and a line in " + std::to_string(first) + ".." +
               std::to_string(last) + ": '" + output + "'";
    if (view(2) != before) return "slot 2 no longer gives what it gave before";
    return {};
}

TEST_P(FileShapes, ACutInTheFirstMemberStopsNamingTheLineAndKeepsThePreviousSet) {
    const Family& fam = *GetParam();
    testing::TempDir dir;
    const std::string whole = text_of(write_family_set(dir, fam, "whole.set", fam.cut_members));
    const std::vector<std::size_t> starts = line_starts(whole);
    const int lines = static_cast<int>(starts.size()) - 1;
    const int first = section_first_line(whole);
    const int last = fam.first_member_lines > 0 ? first + fam.first_member_lines - 1 : lines;
    ASSERT_LE(last, lines);

    // slot 2 holds a set of the family with one member more
    testing::load_set(2, write_family_set(dir, fam, "previous.set", previous_members(fam)));
    const auto before = view(2);
    testing::CapturedOutput quiet;
    testing::StopsThrow stops;
    // The file is written once and cut shorter and shorter: cut at line L
    // holds lines 1..L-1.
    const std::string path = dir.write("cut.set", whole);
    int faults = 0;
    const std::vector<int> cuts = cut_lines(starts, first, last);
    std::cout << "[   NOTE   ] " << cuts.size() << " cuts in the " << last - first + 1
              << " lines from the section's first line to the end of member 0\n";
    for (int cut : cuts) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(starts[cut - 1])), 0);
        const std::string fault = cut_load_fault(path, cut - 1, cut, before);
        if (!fault.empty() && ++faults <= 10) ADD_FAILURE() << "cut at line " << cut << ": " << fault;
    }
    EXPECT_EQ(faults, 0) << "cuts that did not stop as they should";
}

TEST_P(FileShapes, ACutWithinALineStopsNamingTheLineAndKeepsThePreviousSet) {
    const Family& fam = *GetParam();
    testing::TempDir dir;
    const std::string whole = text_of(write_family_set(dir, fam, "whole.set", fam.cut_members));
    const std::vector<std::size_t> starts = line_starts(whole);
    const int first = section_first_line(whole);
    const std::size_t from = starts[first - 1];
    const std::size_t to = starts[starts.size() - 2];  // the start of the last line

    testing::load_set(2, write_family_set(dir, fam, "previous.set", previous_members(fam)));
    const auto before = view(2);
    testing::CapturedOutput quiet;
    testing::StopsThrow stops;
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::size_t> offset(from, to - 1);
    for (int k = 0; k < 16; ++k) {
        const std::size_t at = offset(random);
        // the line the cut falls in (from 1)
        const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), at) -
                                          starts.begin());
        const std::string path = dir.write("cut.set", whole.substr(0, at));
        const std::string fault = cut_load_fault(path, line - 1, line + 1, before);
        EXPECT_TRUE(fault.empty()) << "cut at byte " << at << " (line " << line << "): " << fault;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileShapes);
INSTANTIATE_TEST_SUITE_P(Families, FileShapes, ::testing::ValuesIn(families()),
                         [](const auto& info) { return info.param->what; });

}  // namespace
}  // namespace kelvor::hostile
