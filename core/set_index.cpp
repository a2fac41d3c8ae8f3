// The set index of the numbered sets.
#include "core/set_index.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/fail.hpp"
#include "core/text.hpp"

namespace kelvor::core {
namespace {

// Digits only (no sign), at most nine of them: a set number of 0..999999999.
bool parse_number(std::string_view s, std::int64_t& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // The checks above leave from_chars nothing to reject: nine digits stay below 10^9, well
    // inside std::int64_t, so its result needs no test.
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
}

[[noreturn]] void index_fault(const char* caller, const std::string& path, int line,
                              const std::string& what) {
    fail(std::string(caller) + ": " + path + ":" + std::to_string(line) + ": " + what);
}

// For the index /a/pdfsets.index, the file x.dat becomes /a/x.dat, whatever the working directory
// is.
std::string entry_path(const std::string& index, const std::string& file) {
    if (!file.empty() && file.front() == '/') return file;
    return (std::filesystem::path(index).parent_path() / file).string();
}

}  // namespace

std::vector<SetIndexEntry> read_set_index(const std::string& path, const char* caller) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(std::string(caller) + ": cannot open the set index " + path +
             " (it is <set directory>/pdfsets.index; KELVOR_PDFSETS_PATH or KELVOR_PREFIX "
             "choose the directory)");
    std::vector<SetIndexEntry> entries;
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        std::string_view text = trimmed(raw);
        if (text.empty() || text.front() == '#') continue;
        // a comment after the entry: a blank, then '#'
        for (std::size_t i = 1; i < text.size(); ++i) {
            // Inside a word '#' belongs to the file name: "7 a#b.dat" stays whole, while "7 a.dat
            // # old" is cut to "7 a.dat".
            if (text[i] == '#' && std::isspace(static_cast<unsigned char>(text[i - 1]))) {
                text = trimmed(text.substr(0, i));
                break;
            }
        }
        const std::size_t blank = text.find_first_of(" \t");
        const auto malformed = [&] {
            index_fault(caller, path, line, "expected 'FIRST[-LAST] FILE', found '" + std::string(text) + "'");
        };
        // The text is trimmed, so a blank in it has a file name behind it; a number standing alone
        // has no blank and stops here.
        if (blank == std::string_view::npos) malformed();
        const std::string_view numbers = text.substr(0, blank);
        const std::string_view file = trimmed(text.substr(blank));
        SetIndexEntry e{0, 0, std::string(file), entry_path(path, std::string(file)), line};
        const std::size_t dash = numbers.find('-');
        // Without a dash, substr(0, npos) is the whole word and last becomes first. "10-19" gives
        // 10 and 19, while "10-" leaves an empty second number and is malformed.
        if (!parse_number(numbers.substr(0, dash), e.first)) malformed();
        e.last = e.first;
        if (dash != std::string_view::npos && !parse_number(numbers.substr(dash + 1), e.last))
            malformed();
        if (e.last < e.first)
            index_fault(caller, path, line, "the range " + std::string(numbers) + " runs backwards");
        entries.push_back(std::move(e));
    }
    // getline ends the loop both at the end of the file and on a read error; bad() tells them
    // apart, so a partly read index is not returned.
    if (in.bad()) fail(std::string(caller) + ": reading the set index " + path + " failed");

    // Every number belongs to one entry at most.
    std::vector<const SetIndexEntry*> by_first;
    // Pointers are sorted instead of the entries, which keeps the returned vector in file order.
    // No entry may be added from here on, as that could move them.
    for (const auto& e : entries) by_first.push_back(&e);
    std::sort(by_first.begin(), by_first.end(), [](const SetIndexEntry* a, const SetIndexEntry* b) {
        return a->first != b->first ? a->first < b->first : a->line < b->line;
    });
    for (std::size_t i = 1; i < by_first.size(); ++i) {
        const SetIndexEntry& a = *by_first[i - 1];
        const SetIndexEntry& b = *by_first[i];
        // In order of first number, comparing neighbours is enough: if each range ends before the
        // next begins, no two can meet. 10-19 followed by 15-30 fails, since 15 <= 19.
        if (b.first <= a.last) {
            // The fault is reported at the entry further down the file, even if its range starts
            // lower.
            const SetIndexEntry& later = a.line > b.line ? a : b;
            const SetIndexEntry& earlier = a.line > b.line ? b : a;
            index_fault(caller, path, later.line,
                        "its numbers overlap those of line " + std::to_string(earlier.line));
        }
    }
    return entries;
}

}  // namespace kelvor::core
