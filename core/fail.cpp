#include "core/fail.hpp"

#include <string>

#include "frame/message.hpp"
#include "frame/stop.hpp"

namespace kelvor::core {

void fail(std::string_view what) {
    std::string line = " kelvor: ";
    line += what;
    frame::write_line(line);
    frame::stop();
}

}  // namespace kelvor::core
