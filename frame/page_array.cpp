#include "frame/page_array.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/stop.hpp"

#ifdef KELVOR_PAGES_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace kelvor::frame {
namespace {

// The whole mapping addressable again (before it is changed, moved or
// unmapped: the shadow of an address outlives the mapping).
void unpoison_all(void* base, std::size_t capacity) {
#ifdef KELVOR_PAGES_POISON
    if (base != nullptr) ASAN_UNPOISON_MEMORY_REGION(base, capacity);
#else
    (void)base, (void)capacity;
#endif
}

// The bytes from size to the end of the mapping unaddressable.
void poison_tail(void* base, std::size_t size, std::size_t capacity) {
#ifdef KELVOR_PAGES_POISON
    if (base != nullptr && capacity > size)
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(base) + size, capacity - size);
#else
    (void)base, (void)size, (void)capacity;
#endif
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t whole_pages(std::size_t bytes) {
    const std::size_t p = page_size();
    if (bytes > SIZE_MAX - p) allocation_failed();
    return (bytes + p - 1) / p * p;
}

}  // namespace

Pages::~Pages() {
    if (base_ == nullptr) return;
    unpoison_all(base_, capacity_);
    ::munmap(base_, capacity_);
}

void Pages::resize(std::size_t bytes) {
    unpoison_all(base_, capacity_);
    if (bytes <= capacity_) {
        // bytes written before a shrink read as zero again
        if (bytes > size_ && written_ > size_)
            std::memset(static_cast<char*>(base_) + size_, 0, std::min(bytes, written_) - size_);
        size_ = bytes;
        written_ = std::max(written_, size_);
        poison_tail(base_, size_, capacity_);
        return;
    }
    // Address space ahead by half again: untouched pages are not resident.
    const std::size_t ahead = capacity_ / 2 > SIZE_MAX - bytes ? bytes : bytes + capacity_ / 2;
    const std::size_t wanted = whole_pages(std::max(bytes, ahead));
    void* p = base_ == nullptr
                  ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0)
                  : ::mremap(base_, capacity_, wanted, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        poison_tail(base_, size_, capacity_);
        allocation_failed();
    }
    if (written_ > size_) std::memset(static_cast<char*>(p) + size_, 0, written_ - size_);
    base_ = p;
    capacity_ = wanted;
    size_ = bytes;
    written_ = bytes;
    poison_tail(base_, size_, capacity_);
}

}  // namespace kelvor::frame
