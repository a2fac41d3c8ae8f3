// Loading a set file into a slot.
#pragma once

#include <string>

namespace kelvor::core {

// A name with a '/' is a path; otherwise the file is looked up in the set
// directory.
std::string resolve_set_name(const std::string& name);

// Opens the file, reads its header, and runs the backend's read, init and
// pdf(0) for the slot. Any fault is a fatal message.
void load_set(int nset, const std::string& name);

// Makes the member current in the slot (range-checked) through the backend.
void select_member(int nset, int mem, const char* caller);

}  // namespace kelvor::core
