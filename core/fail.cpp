/*
 * Writes the message before stopping, because control never returns from here.
 */
#include "core/fail.hpp"

#include <string>

#include "frame/message.hpp"
#include "frame/stop.hpp"

namespace kelvor::core {

void fail(std::string_view what) {
    frame::write_diagnostic(what);
    frame::stop();
}

}  // namespace kelvor::core
