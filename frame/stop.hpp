// Fatal stops. A stop prints nothing of its own: the caller has already
// written its message. What happens then is decided per thread:
//   - inside a StopScope (the C++ interface, core::run_guarded): Stopped is
//     thrown, carrying the stop's message, and the stop's own lines are
//     never printed;
//   - else the thread's C++ handler, if one is set (tests), which may throw;
//   - else, after throwing_stops(), Stopped is thrown (the Python module);
//   - else the thread's C stop handler (kelvor/stop.h), if one is set, is
//     called where the stop happens (the core's C entry points open a scope
//     first and call it themselves once the call is undone, see core/guard.hpp);
//   - then the process ends with the status.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "frame/message.hpp"
#include "frame/thread_state.hpp"
#include "kelvor/stop.h"

namespace kelvor::frame {

constexpr int stop_status = 1;          // every fatal stop
constexpr int window_stop_status = -10; // the NNPDF interpolation-window guard (246)


// A stop taken as an exception: the status the process would have ended with,
// and (inside a StopScope) the stop's message: its own lines first, then the
// lines printed before them in the scope, without their leading blanks,
// joined by '\n'.
struct Stopped {
    Stopped(int s, std::string m = {}) : status(s), message(std::move(m)) {}
    int status;
    std::string message;
};

// Flushes standard output, then hands the stop on as described above.
[[noreturn]] void stop(int status = stop_status);

// Sets this thread's C++ handler and returns the previous one (nullptr:
// none). A handler that returns falls through to the next step.
StopHandler set_stop_handler(StopHandler handler);

// From now on, in every thread, a stop that no scope or handler takes throws
// Stopped: for an embedder whose every call catches it, from whichever thread
// it calls (the Python module). A process-wide choice, made once.
void throwing_stops();

// While alive, this thread's stops throw Stopped with their message, and the
// lines the library writes are held back one message at a time, so that a
// stop's own lines go into the message and not onto the output. Scopes nest;
// the outermost one is in charge. Held lines that are no stop's are written
// when the next message begins and when the scope ends.
// It keeps this thread's flags, found once, so that a guarded call reaches
// its thread's state one time and not at every step.
class StopScope {
public:
    StopScope() : StopScope(thread_flags) {}
    explicit StopScope(ThreadFlags& flags) : flags_(flags) {
        if (flags_.scopes++ == 0) begin_holding_lines(flags_);
    }
    ~StopScope() {
        if (--flags_.scopes == 0) end_holding_lines(flags_);
    }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    ThreadFlags& flags_;
};
inline bool inside_stop_scope() { return thread_flags.scopes > 0; }

// This thread's C stop handler (kelvor_set_stop_handler), or null.
kelvor_stop_handler c_stop_handler();
// True while some thread has a C stop handler set: the core's C entry points
// look no further (no thread-local lookup) when none has.
extern std::atomic<int> threads_with_c_handler;  // kelvor_set_stop_handler counts them
inline bool any_c_stop_handler() { return threads_with_c_handler.load(std::memory_order_relaxed) > 0; }
// Keeps the message for this thread: the text the C handler is given, valid
// until the thread's next stop.
void keep_stop_message(std::string message);
// Calls this thread's C handler with the status and the kept message. Its
// arguments are trivial, so a handler that longjmps out leaves nothing of the
// caller's frame to undo.
void call_c_stop_handler(int status);

// Prints "Memory allocation failed" and stops.
[[noreturn]] void allocation_failed();

}  // namespace kelvor::frame
