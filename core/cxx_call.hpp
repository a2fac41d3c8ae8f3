// A call of the C++ interface (kelvor.hpp): run guarded, a stop thrown as
// KELVOR::Error with the stop's message and status.
#pragma once

#include <utility>

#include "core/guard.hpp"
#include "kelvor/kelvor.hpp"

namespace kelvor::core {

template <class Call>
auto cxx_call(Call&& call) -> decltype(std::forward<Call>(call)()) {
    try {
        return run_guarded(std::forward<Call>(call));
    } catch (CallFailure& f) {
        throw KELVOR::Error(f.message, f.status);
    }
}

}  // namespace kelvor::core
