// Per-thread state the library reads on every call. Trivially destructible,
// so that reaching it needs no initialisation guard. Each access is a call
// to __tls_get_addr (CMakeLists.txt says why not TLS descriptors; the
// initial-exec model would be one load, but a library of that model cannot
// be loaded at run time once the static TLS block is full, as under Python).
#pragma once

#define KELVOR_THREAD_STATE thread_local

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
// constinit: no access needs to check for a first-use initialisation.
extern constinit KELVOR_THREAD_STATE ThreadFlags thread_flags;

}  // namespace kelvor::frame

namespace kelvor::frame {

// This thread's flags, for a caller that reaches them again after a call: the
// compiler may recompute a thread-local address at every use (a call each
// time); an address it cannot see through is kept in a register instead.
[[gnu::always_inline]] inline ThreadFlags& this_thread_flags() {
    ThreadFlags* flags = &thread_flags;
    asm("" : "+r"(flags));
    return *flags;
}

}  // namespace kelvor::frame
