// The family writers of the set-writer framework, one per backend key.
#pragma once

#include "tools/set_writer.hpp"

namespace kelvor::tools {

void write_h1_set(const ReferenceModel& model, const SetOptions& options, SetFile& file);
void write_mstw_set(const ReferenceModel& model, const SetOptions& options, SetFile& file);

}  // namespace kelvor::tools
