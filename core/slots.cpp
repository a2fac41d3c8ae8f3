#include "core/slots.hpp"

#include <atomic>
#include <string>

#include "core/fail.hpp"
#include "kelvor/kelvor.h"
#include "frame/thread_state.hpp"

namespace kelvor::core {

namespace {
std::array<Slot, slot_count> slots;
KELVOR_THREAD_STATE int current = 1;  // each thread's own: evaluation from many threads
int default_place = 1;
}  // namespace

Slot& slot(int nset, const char* caller) {
    if (nset < 1 || nset > slot_count)
        fail(std::string(caller) + ": slot " + std::to_string(nset) + " is outside 1..3");
    return slots[static_cast<std::size_t>(nset - 1)];
}

void check_slot_member(const Slot& s, int nset, const char* caller) {
    if (s.data && (s.member < 0 || s.member > s.data->nmem))
        fail(std::string(caller) + ": member " + std::to_string(s.member) + " is outside 0.." +
             std::to_string(s.data->nmem) + " of set " + s.header.name + " in slot " +
             std::to_string(nset));
}

void publish_member(std::int32_t member) {
    std::atomic_ref<std::int32_t>(NAME.mem).store(member, std::memory_order_relaxed);
}

int current_slot() { return current; }

void set_current_slot(int nset) { current = nset; }

int default_slot() { return default_place; }

void set_default_slot(int nset) {
    slot(nset, "set_default_slot");
    default_place = nset;
}

}  // namespace kelvor::core
