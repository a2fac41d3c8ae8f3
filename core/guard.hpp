// Calls whose fatal stops come back to the caller instead of ending the
// process: the one mechanism behind the C++ interface (KELVOR::Error), the C
// stop handler (kelvor/stop.h) and every interface that reports a stop as a
// value.
#pragma once

#include <string>
#include <utility>

#include "frame/stop.hpp"

namespace kelvor::core {

// A call that stopped: the stop's message (its own lines first, then the
// warnings the call printed before them, without leading blanks, joined by
// '\n') and the status the process would have exited with (1, or -10 for the
// NNPDF window guard).
struct CallFailure {
    std::string message;
    int status;
};

// Runs call() with this thread's stops turned into CallFailure. By the time
// it is thrown the stack of the call is unwound, so everything the library
// undoes on a stop (a failed load puts the slot's previous set back, a failed
// member selection its previous member) is undone. The stop's own lines are
// not printed; the other lines the call writes are, in order. Other
// exceptions pass through unchanged.
//
// Nested calls (run_guarded inside run_guarded, on one thread) are run as
// they are: the outermost one reports the stop.
template <class Call>
auto run_guarded(Call&& call) -> decltype(std::forward<Call>(call)()) {
    frame::ThreadFlags& flags = frame::this_thread_flags();
    if (flags.scopes > 0) return std::forward<Call>(call)();
    frame::StopScope scope(flags);
    try {
        return std::forward<Call>(call)();
    } catch (frame::Stopped& s) {
        throw CallFailure{std::move(s.message), s.status};
    }
}

// True if a stop on this thread now goes to its C stop handler by way of
// c_entry: a handler is set, and no guarded call is in progress.
inline bool c_handler_takes_stops() {
    return frame::any_c_stop_handler() && frame::c_stop_handler() != nullptr &&
           !frame::inside_stop_scope();
}

// For the C interface's entry points: runs call() as it is unless this thread
// has a C stop handler set; with one, a stop inside the call is reported to
// the handler once the call is undone (run_guarded), and the entry point then
// returns on_stop. Inside a guarded call (the C++ interface calling the C
// one) the outer call reports the stop.
template <class R, class Call>
R c_entry(R on_stop, Call&& call) {
    if (!c_handler_takes_stops()) return std::forward<Call>(call)();
    int status = 0;
    try {
        return run_guarded(std::forward<Call>(call));
    } catch (CallFailure& f) {
        status = f.status;
        frame::keep_stop_message(std::move(f.message));
    }
    // Nothing of the call is alive here: the handler may longjmp out.
    frame::call_c_stop_handler(status);
    return on_stop;
}

// The same for a call that returns nothing.
template <class Call>
void c_entry(Call&& call) {
    if (!c_handler_takes_stops()) return std::forward<Call>(call)();
    int status = 0;
    try {
        return run_guarded(std::forward<Call>(call));
    } catch (CallFailure& f) {
        status = f.status;
        frame::keep_stop_message(std::move(f.message));
    }
    frame::call_c_stop_handler(status);
}

}  // namespace kelvor::core
