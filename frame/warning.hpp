// Warnings: a message line on standard output, and the call goes on. Some
// warnings fall silent after a number of printings; a counter per warning
// keeps that count.
#pragma once

namespace kelvor::frame {

class WarningLimit {
public:
    explicit constexpr WarningLimit(int limit) : limit_(limit) {}
    // True while the warning may still be printed; counts each call.
    bool allow() { return count_++ < limit_; }
    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    int limit_;
    int count_ = 0;
};

}  // namespace kelvor::frame
