#include "core/paths.hpp"

#include <cstdlib>
#include <string_view>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"

namespace kelvor::core {

namespace {
std::string from_environment(const char* variable, std::string fallback) {
    const char* v = std::getenv(variable);
    return v && *v ? std::string(v) : fallback;
}

std::string set_directory_name() {
    slot_init();
    std::string_view d(KELVORC.directory, sizeof KELVORC.directory);
    while (!d.empty() && (d.back() == ' ' || d.back() == '\0')) d.remove_suffix(1);
    return std::string(d);
}
}  // namespace

std::string prefix_path() { return from_environment("KELVOR_PREFIX", KELVOR_INSTALL_PREFIX); }

std::string pdfsets_path() {
    return from_environment("KELVOR_PDFSETS_PATH",
                            prefix_path() + "/share/kelvor/" + set_directory_name());
}

std::string pdfsets_index_path() { return pdfsets_path() + "/pdfsets.index"; }

}  // namespace kelvor::core

namespace KELVOR {
std::string prefixPath() { return kelvor::core::prefix_path(); }
std::string pdfsetsPath() { return kelvor::core::pdfsets_path(); }
std::string pdfsetsIndexPath() { return kelvor::core::pdfsets_index_path(); }
}  // namespace KELVOR
