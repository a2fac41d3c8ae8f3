// The set index of the numbered sets: one entry a line, "FIRST[-LAST] FILE";
// numbers FIRST..LAST select members 0..LAST-FIRST of FILE, a path relative to
// the index's directory unless it is absolute. Lines whose first non-blank
// character is '#' are comments, as is the rest of an entry from a blank
// followed by '#'. Set numbers are digits only, at most nine; no number
// belongs to two entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::core {

struct SetIndexEntry {
    std::int64_t first, last;
    std::string file;  // as written
    std::string path;  // the file itself
    int line;
};

// The entries of the index file, in file order. A missing file or a fault in
// it is a fatal message naming the caller, the index file and the line.
std::vector<SetIndexEntry> read_set_index(const std::string& index_path, const char* caller);

}  // namespace kelvor::core
