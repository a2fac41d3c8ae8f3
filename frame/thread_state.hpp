// Per-thread state the library reads on every call: thread-local in the
// initial-exec model, a plain load from the thread pointer instead of a call
// into the dynamic linker. It takes a few bytes of the static TLS block, which
// a library loaded at run time (as by Python) still finds room in.
#pragma once

#define KELVOR_THREAD_STATE thread_local __attribute__((tls_model("initial-exec")))

namespace kelvor::frame {

class MessageLog;
using StopHandler = void (*)(int status);

// What a call on this thread checks on its way: trivially destructible, so
// no access needs an initialisation guard. The lines themselves, which only
// a call that writes one touches, are kept apart (message.cpp).
struct ThreadFlags {
    int scopes = 0;                // StopScopes alive
    bool holding = false;          // lines held back one message at a time
    bool stop_message = false;     // begin_stop_message, and no stop yet
    bool lines_kept = false;       // the kept lines may hold something
    MessageLog* log = nullptr;     // the innermost MessageLog
    StopHandler handler = nullptr; // set_stop_handler
};
extern KELVOR_THREAD_STATE ThreadFlags thread_flags;

}  // namespace kelvor::frame
