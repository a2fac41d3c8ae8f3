#include "core/guard.hpp"

namespace kelvor::core {

void throw_stop_as_stopped(int status) { throw frame::Stopped{status}; }

std::string stop_text(const std::string& logged, int status) {
    std::string text = logged;
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty()) text = "stopped with status " + std::to_string(status);
    return text;
}

}  // namespace kelvor::core
