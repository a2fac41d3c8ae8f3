// Asking for memory ahead of its use: the batch paths fetch the cells of the
// points after the one they evaluate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvor::frame {

constexpr std::size_t cache_line_bytes = 64;

// Every cache line of [begin, begin + bytes), for reading.
[[gnu::always_inline]] inline void prefetch_bytes(const void* begin, std::size_t bytes) {
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    for (std::uintptr_t at = from & ~std::uintptr_t{cache_line_bytes - 1}; at < from + bytes; at += cache_line_bytes)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

template <class T>
[[gnu::always_inline]] inline void prefetch(const T& object) {
    prefetch_bytes(&object, sizeof object);
}

}  // namespace kelvor::frame
