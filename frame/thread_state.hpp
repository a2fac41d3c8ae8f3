// Per-thread state the library reads on every call (the stop handler, the
// message log, the current slot): thread-local in the initial-exec model, a
// plain load from the thread pointer instead of a call into the dynamic
// linker. It takes a few bytes of the static TLS block, which a library
// loaded at run time (as by Python) still finds room in.
#pragma once

#define KELVOR_THREAD_STATE thread_local __attribute__((tls_model("initial-exec")))
