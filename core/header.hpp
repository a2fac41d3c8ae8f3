// Reading the set-file header: "KELVOR-SET 1", key: value lines, "section".
#pragma once

#include "core/slots.hpp"
#include "frame/reader.hpp"

namespace kelvor::core {

// Reads the header from the reader's first line up to and including the
// "section" line; any fault is a fatal message naming the file and line.
SetHeader read_header(frame::Reader& reader);

}  // namespace kelvor::core
