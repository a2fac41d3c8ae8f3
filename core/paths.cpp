#include "core/paths.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"

namespace kelvor::core {

namespace {
std::string from_environment(const char* variable, std::string fallback) {
    const char* v = std::getenv(variable);
    return v && *v ? std::string(v) : fallback;
}

// Where the library lies, when it lies in an installed tree: the prefix is
// then the directory above its library directory (KELVOR_INSTALL_LIBDIR,
// relative to the prefix), so an installed tree that is moved still finds its
// sets. Elsewhere (the build tree) the configured install prefix.
std::string installed_prefix() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&installed_prefix), &info) == 0 ||
        info.dli_fname == nullptr)
        return KELVOR_INSTALL_PREFIX;
    std::error_code ec;
    std::filesystem::path dir =
        std::filesystem::weakly_canonical(std::filesystem::path(info.dli_fname), ec).parent_path();
    if (ec) return KELVOR_INSTALL_PREFIX;
    for (auto part = std::filesystem::path(KELVOR_INSTALL_LIBDIR); !part.empty();
         part = part.parent_path()) {
        if (dir.filename() != part.filename()) return KELVOR_INSTALL_PREFIX;
        dir = dir.parent_path();
        if (part.parent_path() == part) break;
    }
    return dir.string();
}

std::string set_directory_name() {
    slot_init();
    std::string_view d(KELVORC.directory, sizeof KELVORC.directory);
    while (!d.empty() && (d.back() == ' ' || d.back() == '\0')) d.remove_suffix(1);
    return std::string(d);
}
}  // namespace

std::string prefix_path() {
    static const std::string installed = installed_prefix();
    return from_environment("KELVOR_PREFIX", installed);
}

std::vector<std::string> pdfsets_directories() {
    std::vector<std::string> out;
    const char* list = std::getenv("KELVOR_PDFSETS_PATH");
    for (std::string_view rest = list ? list : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty()) out.emplace_back(entry);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (out.empty()) out.push_back(prefix_path() + "/share/kelvor/" + set_directory_name());
    return out;
}

std::string pdfsets_path() { return pdfsets_directories().front(); }

std::string pdfsets_index_path() { return pdfsets_path() + "/pdfsets.index"; }

}  // namespace kelvor::core

namespace KELVOR {
std::string prefixPath() { return kelvor::core::prefix_path(); }
std::string pdfsetsPath() { return kelvor::core::pdfsets_path(); }
std::string pdfsetsIndexPath() { return kelvor::core::pdfsets_index_path(); }
}  // namespace KELVOR
