#include "core/slots.hpp"

#include <atomic>
#include <string>

#include "core/fail.hpp"
#include "kelvor/kelvor.h"
#include "frame/thread_state.hpp"

namespace kelvor::core {

std::array<Slot, slot_count> slot_table;
constinit KELVOR_THREAD_STATE int current_place = 1;

namespace {
int default_place = 1;
}  // namespace

void fail_slot_outside(int nset, const char* caller) {
    fail(std::string(caller) + ": slot " + std::to_string(nset) + " is outside 1..3");
}

void fail_slot_member(const Slot& s, int nset, const char* caller) {
    fail(std::string(caller) + ": member " + std::to_string(s.member) + " is outside 0.." +
         std::to_string(s.data->nmem) + " of set " + s.header.name + " in slot " + std::to_string(nset));
}

void publish_member(std::int32_t member) {
    std::atomic_ref<std::int32_t>(NAME.mem).store(member, std::memory_order_relaxed);
}

int default_slot() { return default_place; }

void set_default_slot(int nset) {
    slot(nset, "set_default_slot");
    default_place = nset;
}

}  // namespace kelvor::core
