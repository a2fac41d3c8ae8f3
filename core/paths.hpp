// Where the library and its set files live.
#pragma once

#include <string>
#include <vector>

namespace kelvor::core {

std::string prefix_path();  // KELVOR_PREFIX, or the install prefix
// The set directories, searched in order for a set name without '/': those
// KELVOR_PDFSETS_PATH lists (separated by ':', empty entries skipped), or
// <prefix>/share/kelvor/<KELVORC>. Never empty.
std::vector<std::string> pdfsets_directories();
std::string pdfsets_path();        // the first set directory
std::string pdfsets_index_path();  // <pdfsets_path>/pdfsets.index

}  // namespace kelvor::core
