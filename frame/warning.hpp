// Warnings: a message line on standard output, and the call goes on. Some
// warnings fall silent after a number of printings; a counter per warning
// keeps that count.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvor::frame {

class WarningLimit {
public:
    explicit constexpr WarningLimit(int limit) : limit_(limit) {}
    // A copy starts from the count of what it copies.
    WarningLimit(const WarningLimit& other) : limit_(other.limit_), count_(other.count()) {}
    WarningLimit& operator=(const WarningLimit& other) {
        limit_ = other.limit_;
        count_.store(other.count(), std::memory_order_relaxed);
        return *this;
    }
    // True while the warning may still be printed; counts each call, from any
    // number of threads at once. The count is 64 bits wide: a warning in an
    // evaluation loop may be suppressed more often than 32 bits can count, and
    // it must stay silent.
    bool allow() { return count_.fetch_add(1, std::memory_order_relaxed) < limit_; }
    std::int64_t count() const { return count_.load(std::memory_order_relaxed); }
    void reset() { count_.store(0, std::memory_order_relaxed); }

private:
    std::int64_t limit_;
    std::atomic<std::int64_t> count_{0};
};

}  // namespace kelvor::frame
