// The storage blocks the two CTEQ backends share with each other and with the
// core's alpha_s service: ctqpar2 and xqrange (defined here), masstbl and
// qcdtable (the core's). Each backend writes only the entries of the slot it
// reads; the entries of a slot travel with the slot's table when the core sets
// it aside, and a read that stops puts back what it found.
#pragma once

#include <cstdint>

#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"

namespace kelvor::cteq {

// One slot's entries in ctqpar2, xqrange, masstbl and qcdtable.
struct SlotEntries {
    std::int32_t nxtop = 0, nttop = 0, nflmax = 0;
    double qlow = 0, qhigh = 0, xlow = 0;
    double qmass[6] = {};
    double qcdlambda = 0;
    std::int32_t qcdnfl = 0, qcdorder = 0;

    static SlotEntries of(std::int32_t nset);  // what the blocks hold for the slot now
    void store(std::int32_t nset) const;        // writes them back
    bool operator==(const SlotEntries&) const = default;
};

// Taken at the start of a read: unless the read commits, the slot's entries
// are put back as they were when the read stops (a stop handler that throws
// unwinds through here).
class EntriesGuard {
public:
    explicit EntriesGuard(std::int32_t nset) : nset_(nset), saved_(SlotEntries::of(nset)) {}
    ~EntriesGuard() {
        if (!committed_) saved_.store(nset_);
    }
    EntriesGuard(const EntriesGuard&) = delete;
    EntriesGuard& operator=(const EntriesGuard&) = delete;
    void commit() { committed_ = true; }

private:
    std::int32_t nset_;
    SlotEntries saved_;
    bool committed_ = false;
};

}  // namespace kelvor::cteq
