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

// Every cache line of the Bytes from begin, which starts on a line, unrolled
// (in a call as short as an evaluation a loop's counting shows); with
// every = 2 the first line of each pair, the processor bringing its
// neighbour along.
template <std::size_t Bytes, std::size_t every = 1>
[[gnu::always_inline]] inline void prefetch_lines(const void* begin) {
    const char* at = static_cast<const char*>(begin);
#pragma GCC unroll 64
    for (std::size_t offset = 0; offset < Bytes; offset += every * cache_line_bytes) __builtin_prefetch(at + offset);
}

template <class T>
[[gnu::always_inline]] inline void prefetch(const T& object) {
    prefetch_bytes(&object, sizeof object);
}

}  // namespace kelvor::frame
