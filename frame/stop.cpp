#include "frame/stop.hpp"

#include <cstdio>
#include <cstdlib>

#include "frame/message.hpp"
#include "frame/thread_state.hpp"

namespace kelvor::frame {
namespace {

KELVOR_THREAD_STATE StopHandler handler = nullptr;  // nullptr: exit; each thread its own

void throw_stopped(int status) { throw Stopped{status}; }

}  // namespace

void stop(int status) {
    // The message before the stop must be out even if a handler takes over.
    std::fflush(stdout);
    std::fflush(output());
    if (handler != nullptr) handler(status);
    std::exit(status);
}

StopHandler set_stop_handler(StopHandler h) {
    const StopHandler previous = handler;
    handler = h;
    return previous;
}

void throwing_stops() { set_stop_handler(throw_stopped); }

void allocation_failed() {
    message().text("Memory allocation failed").emit();
    stop();
}

}  // namespace kelvor::frame
