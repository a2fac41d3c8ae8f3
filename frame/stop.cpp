#include "frame/stop.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frame/message.hpp"

namespace kelvor::frame {
namespace {

// What decides a stop, per thread, besides thread_flags: a stop in one
// thread never reaches the handler or the scope of another.
struct ThreadStops {
    kelvor_stop_handler c_handler = nullptr;
    std::string kept_message;            // what the C handler was given last
    ~ThreadStops();
};
thread_local ThreadStops stops;

std::atomic<bool> stops_throw{false};    // throwing_stops()

ThreadStops::~ThreadStops() {
    if (c_handler != nullptr) threads_with_c_handler.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

std::atomic<int> threads_with_c_handler{0};
constinit KELVOR_THREAD_STATE ThreadFlags thread_flags;

void stop(int status) {
    // The message before the stop must be out even if a handler takes over.
    std::fflush(stdout);
    std::fflush(output());
    ThreadStops& t = stops;
    if (thread_flags.scopes > 0) throw Stopped{status, take_stop_message(status)};
    if (thread_flags.handler != nullptr) thread_flags.handler(status);
    if (stops_throw.load(std::memory_order_relaxed)) throw Stopped{status, take_stop_message(status)};
    if (t.c_handler != nullptr) {
        keep_stop_message(take_stop_message(status));
        call_c_stop_handler(status);
    }
    std::exit(status);
}

StopHandler set_stop_handler(StopHandler h) {
    const StopHandler previous = thread_flags.handler;
    thread_flags.handler = h;
    return previous;
}

void throwing_stops() { stops_throw.store(true, std::memory_order_relaxed); }


kelvor_stop_handler c_stop_handler() { return stops.c_handler; }


void keep_stop_message(std::string message) { stops.kept_message = std::move(message); }

void call_c_stop_handler(int status) {
    ThreadStops& t = stops;
    if (t.c_handler != nullptr) t.c_handler(status, t.kept_message.c_str());
}

void allocation_failed() {
    message().text("Memory allocation failed").emit();
    stop();
}

}  // namespace kelvor::frame

extern "C" kelvor_stop_handler kelvor_set_stop_handler(kelvor_stop_handler handler) {
    using namespace kelvor::frame;
    ThreadStops& t = stops;
    const kelvor_stop_handler previous = t.c_handler;
    if ((previous == nullptr) != (handler == nullptr))
        threads_with_c_handler.fetch_add(handler != nullptr ? 1 : -1, std::memory_order_relaxed);
    t.c_handler = handler;
    return previous;
}
