// What the services listpdf and alphamrs answer for a slot, as functions of
// a set's header: a family's open reads the header it is given and asks no
// slot.
#pragma once

#include <optional>

#include "core/alphas.hpp"
#include "core/set_header.hpp"

namespace kelvor::core {

// listpdf: the member's parameters (first: alpha_s at the Z mass) into
// parameters, at most KELVOR_MAX_PARAMETERS of them; the others untouched.
void member_parameters(const SetHeader& h, int member, double* parameters);

// alphamrs: the running from the header's reference alpha_s with its order,
// at most max_flavours active; none for an alpha_s order outside 0..2.
std::optional<Running> header_running(const SetHeader& h, int max_flavours);

}  // namespace kelvor::core
