// Function clones for the processor's vector units, chosen at load time. Off
// in the thread-sanitizer build, whose runtime is not ready when the clones'
// resolvers run.
#pragma once

#ifdef KELVOR_NO_CLONES
#define KELVOR_CLONES(...)
#else
#define KELVOR_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
