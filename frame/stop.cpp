#include "frame/stop.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frame/message.hpp"
#include "frame/thread_state.hpp"

namespace kelvor::frame {
namespace {

KELVOR_THREAD_STATE StopHandler handler = nullptr;  // nullptr: exit; each thread its own

std::atomic<bool> stops_throw{false};  // throwing_stops(): every thread's stops throw

}  // namespace

void stop(int status) {
    // The message before the stop must be out even if a handler takes over.
    std::fflush(stdout);
    std::fflush(output());
    if (handler != nullptr) handler(status);
    if (stops_throw.load(std::memory_order_relaxed)) throw Stopped{status};
    std::exit(status);
}

StopHandler set_stop_handler(StopHandler h) {
    const StopHandler previous = handler;
    handler = h;
    return previous;
}

void throwing_stops() { stops_throw.store(true, std::memory_order_relaxed); }

void allocation_failed() {
    message().text("Memory allocation failed").emit();
    stop();
}

}  // namespace kelvor::frame
