#include "mstw/storage.hpp"

#include <cmath>
#include <new>
#include <string>

#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::mstw {

double runtime_log10(double v) {
    volatile double at_run_time = v;  // never folded by the compiler
    return std::log10(at_run_time);
}

const std::array<double, nx>& xxl() {
    // computed by the same log10 as the log10 x of every evolve call, so that a
    // node x lands exactly on its node
    static const std::array<double, nx> table = [] {
        std::array<double, nx> t{};
        for (int n = 0; n < nx; ++n) t[n] = runtime_log10(xx[n]);
        return t;
    }();
    return table;
}

std::size_t MstwSet::bytes() const {
    return sizeof(MstwSet) + members.capacity() * sizeof(MemberParameters) +
           lattices.capacity() * sizeof(MemberLattice) + grid.bytes() +
           grid_start.capacity() * sizeof(std::size_t) + cells.bytes();
}

frame::SlotStores<const MstwSet> slot_stores;

namespace {

// Out of line, so that a call's path builds no message.
[[noreturn, gnu::cold, gnu::noinline]] void no_set_in_slot(std::int32_t iset, const char* routine) {
    frame::message().text(std::string("Error in ") + routine + ": no MSTW set in slot").integer(iset).emit();
    frame::stop();
}

}  // namespace

Current current(const char* routine) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    const MstwSet* store = slot_stores.get(iset);
    if (store == nullptr) no_set_in_slot(iset, routine);
    getnmem(&iset, &imem);
    if (imem < 0 || imem > store->nmem) member_out_of_range(imem, routine);
    return {imem, *store};
}

}  // namespace kelvor::mstw
