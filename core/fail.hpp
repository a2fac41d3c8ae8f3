// The core's own fatal diagnostics: one line that says what is wrong, then the
// fatal stop.
#pragma once

#include <string_view>

namespace kelvor::core {

[[noreturn]] void fail(std::string_view what);

}  // namespace kelvor::core
