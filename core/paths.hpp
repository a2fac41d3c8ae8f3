// Where the library and its set files live.
#pragma once

#include <string>

namespace kelvor::core {

std::string prefix_path();         // KELVOR_PREFIX, or the install prefix
std::string pdfsets_path();        // KELVOR_PDFSETS_PATH, or <prefix>/share/kelvor/<KELVORC>
std::string pdfsets_index_path();  // <pdfsets_path>/pdfsets.index

}  // namespace kelvor::core
