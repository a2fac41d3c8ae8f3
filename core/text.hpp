// Small text helpers the core's readers of text share.
#pragma once

#include <cctype>
#include <string_view>

namespace kelvor::core {

// The text without the blanks (spaces, tabs, line ends) around it.
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace kelvor::core
