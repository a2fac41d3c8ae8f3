// What a set derives for a member on its first use (coefficients, per-member
// constants): built at most once per member, from any number of threads at
// once, and then read without a lock. A build that stops leaves the member
// unprepared, so the next use tries again.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace kelvor::frame {

template <class State>
class MemberState {
public:
    MemberState() = default;
    explicit MemberState(std::size_t members) { resize(members); }
    // Only while the set is being built.
    void resize(std::size_t members) {
        entries_ = std::make_unique<Entry[]>(members);
        count_ = members;
    }
    std::size_t size() const { return count_; }

    // The member's state, built by build() (returning a State) on first use.
    template <class Build>
    const State& get(std::size_t member, Build&& build) const {
        Entry& e = entries_[member];
        if (const State* ready = e.ready.load(std::memory_order_acquire)) return *ready;
        std::lock_guard<std::mutex> lock(e.building);
        if (const State* ready = e.ready.load(std::memory_order_relaxed)) return *ready;
        e.state = std::make_unique<State>(std::forward<Build>(build)());
        e.ready.store(e.state.get(), std::memory_order_release);
        return *e.state;
    }
    // The member's state if it has been built, else nullptr.
    const State* built(std::size_t member) const {
        return entries_[member].ready.load(std::memory_order_acquire);
    }

private:
    struct Entry {
        std::atomic<const State*> ready{nullptr};
        std::mutex building;
        std::unique_ptr<State> state;
    };
    std::unique_ptr<Entry[]> entries_;
    std::size_t count_ = 0;
};

}  // namespace kelvor::frame
