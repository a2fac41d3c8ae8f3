// The core's three slots: what the set-file header said, which backend reads
// the set, and the member last selected.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "core/set_header.hpp"
#include "frame/thread_state.hpp"

namespace kelvor::core {

constexpr int slot_count = 3;

struct Slot {
    bool loaded = false;
    std::string file;          // resolved path of the set file
    SetHeader header;
    const Backend* backend = nullptr;
    std::int32_t member = 0;   // recorded by setnmem
    // The set the slot holds, for families with a set form (the backend's
    // own store refers to the same set).
    std::shared_ptr<const SetData> data;
};

// NAME.mem, as the families that read their member from it expect before an
// evaluation: a relaxed atomic store, since evaluations on several slots may
// run at once (the families' set form is handed the member and never reads it).
void publish_member(std::int32_t member);

// The slots themselves and each thread's current one, for the inline calls
// below: every evaluation on a slot passes through them.
extern std::array<Slot, slot_count> slot_table;
extern constinit KELVOR_THREAD_STATE int current_place;  // each thread's own
[[noreturn, gnu::cold]] void fail_slot_outside(int nset, const char* caller);
[[noreturn, gnu::cold]] void fail_slot_member(const Slot& s, int nset, const char* caller);

// Stops unless the slot's member lies in 0..nmem of its set (a member set
// through initevolvepdf without a selection may not).
inline void check_slot_member(const Slot& s, int nset, const char* caller) {
    if (s.data && (s.member < 0 || s.member > s.data->nmem)) [[unlikely]]
        fail_slot_member(s, nset, caller);
}

// Slot n (1..3); a number outside that range is a fatal stop naming the call.
inline Slot& slot(int nset, const char* caller) {
    if (nset < 1 || nset > slot_count) [[unlikely]]
        fail_slot_outside(nset, caller);
    return slot_table[static_cast<std::size_t>(nset - 1)];
}
// The slot of the call in progress (getnset).
inline int current_slot() { return current_place; }
inline void set_current_slot(int nset) { current_place = nset; }
// The slot the calls without a slot argument address (initpdf, evolvepdf,
// alphaspdf, ...): 1, or the place of the set pdfset selected last.
int default_slot();
void set_default_slot(int nset);

}  // namespace kelvor::core
