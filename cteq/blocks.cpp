// The shared CTEQ blocks, zero at process start, alive for the whole process.
#include "cteq/blocks.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

extern "C" {
struct kelvor_ctqpar2_block ctqpar2;
struct kelvor_xqrange_block xqrange;
}

// A Fortran COMMON has no padding: the fields must lie back to back.
static_assert(sizeof(kelvor_ctqpar2_block) == 9 * sizeof(std::int32_t));
// With three 4-byte entries per field, one for each slot, nttop starts at byte 12 and nflmax at
// byte 24 of the 36-byte block.
static_assert(offsetof(kelvor_ctqpar2_block, nttop) == 3 * sizeof(std::int32_t));
static_assert(offsetof(kelvor_ctqpar2_block, nflmax) == 6 * sizeof(std::int32_t));
static_assert(sizeof(kelvor_xqrange_block) == 9 * sizeof(double));
static_assert(offsetof(kelvor_xqrange_block, xlow) == 6 * sizeof(double));
static_assert(offsetof(kelvor_ctqco_block, nxprev) == 2 * sizeof(double));

namespace kelvor::cteq {

// Takes copies, so later writes to the blocks do not reach the result. The slot number must be
// 1..3, as it is turned into an index without a check: slot 2 reads element 1.
SlotEntries SlotEntries::of(std::int32_t nset) {
    const auto i = static_cast<std::size_t>(nset - 1);
    SlotEntries e;
    e.nxtop = ctqpar2.nxtop[i];
    e.nttop = ctqpar2.nttop[i];
    e.nflmax = ctqpar2.nflmax[i];
    e.qlow = xqrange.qlow[i];
    e.qhigh = xqrange.qhigh[i];
    e.xlow = xqrange.xlow[i];
    std::copy(std::begin(masstbl.qmass[i]), std::end(masstbl.qmass[i]), e.qmass);
    e.qcdlambda = qcdtable.qcdlambda[i];
    e.qcdnfl = qcdtable.qcdnfl[i];
    e.qcdorder = qcdtable.qcdorder[i];
    return e;
}

// Writes the same fields that of() reads. A field added to one must be added to the other, or
// EntriesGuard would leave it changed after a read that stops.
void SlotEntries::store(std::int32_t nset) const {
    const auto i = static_cast<std::size_t>(nset - 1);
    ctqpar2.nxtop[i] = nxtop;
    ctqpar2.nttop[i] = nttop;
    ctqpar2.nflmax[i] = nflmax;
    xqrange.qlow[i] = qlow;
    xqrange.qhigh[i] = qhigh;
    xqrange.xlow[i] = xlow;
    std::copy(std::begin(qmass), std::end(qmass), masstbl.qmass[i]);
    qcdtable.qcdlambda[i] = qcdlambda;
    qcdtable.qcdnfl[i] = qcdnfl;
    qcdtable.qcdorder[i] = qcdorder;
}

}  // namespace kelvor::cteq
