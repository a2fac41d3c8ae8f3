// A growable array of trivially copyable values in pages of its own, for the
// large per-slot stores. Freeing it gives its memory back to the system at
// once (a heap store would stay with the allocator and fragment it over
// reloads), and pages never written cost no memory: a store grows member by
// member as a set is read, so what is resident never runs ahead of what has
// been read.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

// Under the address sanitizer the bytes past size() are poisoned, so a read
// past a store's end that stays inside its mapping is reported as well.
#if defined(__SANITIZE_ADDRESS__)
#define KELVOR_PAGES_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOR_PAGES_POISON 1
#endif
#endif

namespace kelvor::frame {

// Untyped pages: size in bytes; new bytes read as zero. A mapping that cannot
// be made is the fatal "Memory allocation failed".
class Pages {
public:
    Pages() = default;
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    Pages(Pages&& other) noexcept { swap(other); }
    Pages& operator=(Pages&& other) noexcept {
        Pages(std::move(other)).swap(*this);
        return *this;
    }
    ~Pages();

    void* data() const { return base_; }
    std::size_t size() const { return size_; }
    // Mapped address space (whole pages); at least size().
    std::size_t capacity() const { return capacity_; }
    void resize(std::size_t bytes);
    void swap(Pages& other) noexcept {
        std::swap(base_, other.base_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(written_, other.written_);
    }

private:
    void* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t written_ = 0;  // bytes that may hold old values beyond size_
};

template <class T>
class PageArray {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(alignof(T) <= 4096, "pages are aligned to 4096 bytes");

public:
    std::size_t size() const { return pages_.size() / sizeof(T); }
    bool empty() const { return size() == 0; }
    T* data() { return static_cast<T*>(pages_.data()); }
    const T* data() const { return static_cast<const T*>(pages_.data()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    std::span<T> span() { return {data(), size()}; }
    std::span<const T> span() const { return {data(), size()}; }

    // New elements are zero bytes. Growing by a member at a time is cheap:
    // the address space grows geometrically, the pages only when written.
    void resize(std::size_t n) { pages_.resize(n * sizeof(T)); }
    // Grows by n zero elements and returns the first of them.
    T* grow(std::size_t n) {
        const std::size_t old = size();
        resize(old + n);
        return data() + old;
    }
    // What the array holds in bytes (its resident memory once written).
    std::size_t bytes() const { return pages_.size(); }

private:
    Pages pages_;
};

}  // namespace kelvor::frame
