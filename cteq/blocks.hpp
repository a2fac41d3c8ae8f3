// The storage blocks the two CTEQ backends share with each other and with the
// core's alpha_s service: ctqpar2 and xqrange (defined here), masstbl and
// qcdtable (the core's). Each backend writes only the entries of the slot it
// reads, once the slot's table has been read completely; the entries of a
// slot travel with the slot's table when the core sets it aside.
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

}  // namespace kelvor::cteq
