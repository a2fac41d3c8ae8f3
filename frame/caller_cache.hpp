// What a backend keeps between calls for speed (the last point's window, the
// last scale's alpha_s): per thread and per set, never in the set. A thread
// that turns to another set (or key) starts from a fresh entry, so no caller
// ever sees state another set or thread left.
#pragma once

#include <cstdint>

namespace kelvor::frame {

// The calling thread's Cache for key (a set's id, or its id and member);
// value-initialised whenever the key changes. One entry per thread and Cache
// type.
template <class Cache>
Cache& caller_cache(std::uint64_t key) {
    thread_local struct Held {
        std::uint64_t key = 0;  // set ids start at 1
        Cache cache{};
    } held;
    if (held.key != key) {
        held.cache = Cache{};
        held.key = key;
    }
    return held.cache;
}

}  // namespace kelvor::frame
