// The fatal stop of a backend's own faults: its message as one free-format
// line, then the stop; and the check of a slot number every read makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/message.hpp"
#include "frame/stop.hpp"

namespace kelvor::frame {

[[noreturn]] inline void fatal(std::string_view text) {
    message().text(text).emit();
    stop();
}

// The place (0..2) of slot nset; a slot outside 1..3 stops with
// "CALLER: slot N is outside 1..3".
inline std::size_t slot_index(std::int32_t nset, std::string_view caller) {
    if (nset < 1 || nset > 3) fatal(std::string(caller) + ": slot " + std::to_string(nset) + " is outside 1..3");
    return static_cast<std::size_t>(nset - 1);
}

}  // namespace kelvor::frame
