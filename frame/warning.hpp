// Warnings: a message line on standard output, and the call goes on. Some
// warnings fall silent after a number of printings; a counter per warning
// keeps that count.
#pragma once

#include <cstdint>

namespace kelvor::frame {

class WarningLimit {
public:
    explicit constexpr WarningLimit(int limit) : limit_(limit) {}
    // True while the warning may still be printed; counts each call. The count
    // is 64 bits wide: a warning in an evaluation loop may be suppressed more
    // often than 32 bits can count, and it must stay silent.
    bool allow() { return count_++ < limit_; }
    std::int64_t count() const { return count_; }
    void reset() { count_ = 0; }

private:
    std::int64_t limit_;
    std::int64_t count_ = 0;
};

}  // namespace kelvor::frame
