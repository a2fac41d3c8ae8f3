/*
 * Keeps one x-node index, built on the first call, and exposes the bisection with C linkage.
 */
#include "mstw/locate.hpp"

namespace kelvor::mstw {

const CellIndex& x_index() {
    static const CellIndex index = make_cell_index(xxl().data(), nx);
    return index;
}

}  // namespace kelvor::mstw

extern "C" int32_t mstwlocx(double* table, int32_t* n, double* value) {
    return kelvor::mstw::locate_by_bisection(table, *n, *value);
}
