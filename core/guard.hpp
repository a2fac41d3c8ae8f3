// Calls whose fatal stops return to the caller: the stop's message and status
// come back as a CallFailure instead of ending the process.
#pragma once

#include <string>
#include <utility>

#include "frame/message.hpp"
#include "frame/stop.hpp"

namespace kelvor::core {

struct CallFailure {
    std::string message;  // the lines of the fault, the leading blank dropped
    int status;           // what the process would have ended with
};

void throw_stop_as_stopped(int status);
std::string stop_text(const std::string& logged, int status);

// Runs call() with this thread's stops thrown; a stop is rethrown as
// CallFailure.
template <class Call>
auto run_guarded(Call&& call) -> decltype(call()) {
    frame::MessageLog log;
    const frame::StopHandler previous = frame::set_stop_handler(throw_stop_as_stopped);
    struct Restore {
        frame::StopHandler handler;
        ~Restore() { frame::set_stop_handler(handler); }
    } restore{previous};
    try {
        return std::forward<Call>(call)();
    } catch (const frame::Stopped& s) {
        throw CallFailure{stop_text(log.text(), s.status), s.status};
    }
}

}  // namespace kelvor::core
