#include "mstw/locate.hpp"

namespace kelvor::mstw {

int locate_by_bisection(const double* t, int n, double v) {
    if (v == t[0]) return 1;
    if (v == t[n - 1]) return n - 1;
    int lo = 0, hi = n + 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (v >= t[mid - 1])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

CellIndex make_cell_index(const double* t, int n) {
    CellIndex index;
    index.first = t[0];
    index.scale = CellIndex::bins / (t[n - 1] - t[0]);
    for (int bin = 0; bin < CellIndex::bins; ++bin) {
        double lower = t[0] + bin / index.scale;
        int k = locate_by_bisection(t, n, lower);
        index.start[bin] = static_cast<std::uint8_t>(k < 1 ? 1 : k > n - 1 ? n - 1 : k);
    }
    return index;
}

const CellIndex& x_index() {
    static const CellIndex index = make_cell_index(xxl().data(), nx);
    return index;
}

}  // namespace kelvor::mstw

extern "C" int32_t mstwlocx(double* table, int32_t* n, double* value) {
    return kelvor::mstw::locate_by_bisection(table, *n, *value);
}
