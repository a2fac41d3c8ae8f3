// Loading a set file into a slot.
#pragma once

#include <functional>
#include <string>

namespace kelvor::core {

// A name with a '/' is a path; otherwise the file is looked up in the set
// directories in order (pdfsets_directories()): the first that holds it, or,
// if none does, the name in the first directory.
std::string resolve_set_name(const std::string& name);

// Opens the file, reads its header, and runs the backend's read, init and
// pdf(0) for the slot. Any fault is a fatal message naming caller; a name
// found in no set directory is one that lists the directories. Then
// accept(), if given: a stop in it (pdfset's member selection) undoes the
// load like a stop in the load itself.
void load_set(int nset, const std::string& name, const char* caller = "initpdfsetbynamem",
              const std::function<void()>& accept = {});

// Makes the member current in the slot (range-checked) through the backend.
void select_member(int nset, int mem, const char* caller);

}  // namespace kelvor::core
