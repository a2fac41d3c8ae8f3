// Fatal stops and warnings. A stop prints nothing of its own: the caller has
// already written its message. It ends the process with a failure status, or
// hands the status to a handler installed by the C++ layer (which may throw).
#pragma once

namespace kelvor::frame {

constexpr int stop_status = 1;          // every fatal stop
constexpr int window_stop_status = -10; // the NNPDF interpolation-window guard (246)

using StopHandler = void (*)(int status);

// Flushes standard output, then calls the handler if one is installed (a
// handler that returns falls through), then exits with the status.
[[noreturn]] void stop(int status = stop_status);

// Installs a handler and returns the previous one (nullptr: exit).
StopHandler set_stop_handler(StopHandler handler);

// Thrown by the handler that throwing_stops() installs.
struct Stopped {
    int status;
};
void throwing_stops();  // from now on every thread's stops throw Stopped{status}

// Prints "Memory allocation failed" and stops.
[[noreturn]] void allocation_failed();

}  // namespace kelvor::frame
