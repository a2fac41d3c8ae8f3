// The set form of mstwread: the set's section, every member 0..nmem: eleven header statements,
// the member's Q^2 nodes, 63 x 48 grid lines, then its coefficients.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/backend.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "mstw/coefficients.hpp"
#include "mstw/locate.hpp"
#include "kelvor/mstw.h"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"

namespace kelvor::mstw {

namespace {

// A label value of the header lines, read and discarded.
template <std::size_t N>
struct Label {
    char text[N];
    frame::Text item() { return {text, N}; }
};

[[noreturn]] void stop_with(const char* text, double value) {
    frame::message().text(text).real(value).emit();
    frame::stop();
}

[[noreturn]] void stop_with(const char* text, std::int32_t value) {
    frame::message().text(text).integer(value).emit();
    frame::stop();
}

MemberParameters read_member_header(frame::Reader& in) {
    MemberParameters p;
    Label<1> l1a, l1b;
    Label<50> l50a, l50b;
    in.skip_line();
    in.skip_line();
    {
        auto a = l1a.item(), b = l50a.item(), c = l50b.item(), d = l1b.item();
        in.free_items(a, b, c, d, p.scales[0], p.scales[1]);
    }
    for (double* value : {&p.mCharm, &p.mBottom, &p.alphas_q0, &p.alphas_mz}) {
        auto a = l1a.item(), b = l50a.item(), d = l1b.item();
        in.free_items(a, b, d, *value);
    }
    {
        auto a = l1a.item(), b = l50a.item(), c = l50b.item(), d = l1b.item();
        in.free_items(a, b, c, d, p.alphas_order, p.max_flavours);
    }
    {
        auto a = l1a.item(), b = l50a.item(), d = l1b.item();
        in.free_items(a, b, d, p.extra_flavours);
    }
    in.skip_line();
    in.skip_line();
    return p;
}

// Which combinations (from 0) a grid line holds, in order, by alpha_s order and
// nExtraFlavours; the others are zero.
struct LineLayout {
    int count;
    int combination[np];
};

LineLayout line_layout(const MemberParameters& p) {
    const bool wide = p.alphas_order == 2;
    const bool photon = p.extra_flavours == 1;
    if (wide && photon) return {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    if (photon) return {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}};
    if (wide) return {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    return {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
}

// The grid values of every node, all zero at x = 1.
void read_grid(frame::Reader& in, const MemberParameters& p, MemberGrid& grid) {
    const LineLayout layout = line_layout(p);
    const frame::Layout fields = frame::Layout::scientific_one_digit(layout.count, 12, 5);
    double line[np];
    for (int n = 1; n <= nx; ++n)
        for (int m = 1; m <= nq; ++m) {
            double* node = grid.values(n, m);
            std::fill(node, node + np, 0.0);
            if (n == nx) continue;
            frame::ReadFailure failure;
            if (!in.try_fixed(fields, std::span<double>(line, layout.count), &failure)) {
                frame::message().text("Error in MSTWevolve reading file").emit();
                in.fail(failure);
            }
            for (int k = 0; k < layout.count; ++k) node[layout.combination[k]] = line[k];
        }
}

void check_member(const MemberParameters& p, Q2Nodes& nodes) {
    switch (place_threshold_nodes(p.mCharm, p.mBottom, nodes)) {
        case NodeFault::charm: stop_with("Error in MSTWevolve: invalid mCharm = ", p.mCharm);
        case NodeFault::bottom: stop_with("Error in MSTWevolve: invalid mBottom = ", p.mBottom);
        case NodeFault::none: break;
    }
    if (p.extra_flavours != 0 && p.extra_flavours != 1)
        stop_with("Error in MSTWevolve: invalid nExtraFlavours = ", p.extra_flavours);
    // the alpha_s masses of pdf exist for these only
    if (p.max_flavours < 3 || p.max_flavours > 5)
        stop_with("Error in MSTWevolve: invalid maximum number of flavours = ", p.max_flavours);
}

// The coefficients of a member, computed as soon as its grid is read. One
// grid work area serves every member in turn.
class CoefficientFill {
public:
    CoefficientFill() {
        try {
            grid_ = std::make_unique<MemberGrid>();
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }

    // The grid to read the next member into.
    MemberGrid& next_grid() { return *grid_; }

    // The coefficients of the member just read into next_grid() into its cells.
    void fill(const double* xxl, const MemberLattice& lattice, Cell* cells) {
        fill_member_coefficients(*grid_, xxl, lattice.qql.data(), lattice.nqc0, lattice.nqb0,
                                 cells);
    }

private:
    std::unique_ptr<MemberGrid> grid_;
};

}  // namespace

std::shared_ptr<const core::SetData> open_set(const core::SetSource& source) {
    frame::Reader& in = source.reader;
    std::int32_t nmem = 0, ndef = 0;
    in.free_items(nmem, ndef);
    if (nmem < 0) stop_with("Error in MSTWread: invalid number of members, nmem = ", nmem);

    // The store grows with each member read, never ahead of what the file
    // holds.
    auto set = std::make_shared<MstwSet>();
    set->nmem = nmem;
    set->ndef = ndef;
    CoefficientFill coefficients;

    const double* X = xxl().data();
    for (int member = 0; member <= nmem; ++member) {
        MemberParameters p = read_member_header(in);
        Q2Nodes nodes;
        check_member(p, nodes);
        read_grid(in, p, coefficients.next_grid());

        MemberLattice lattice;
        for (int m = 0; m < nq; ++m) lattice.qql[m] = std::log10(nodes.qq[m]);
        lattice.nqc0 = nodes.nqc0;
        lattice.nqb0 = nodes.nqb0;
        lattice.q_index = make_cell_index(lattice.qql.data(), nq);
        // all combinations at once, as initialisemstwpdf gives them one at a time
        Cell* cells = set->cells.grow(cells_per_member);
        coefficients.fill(X, lattice, cells);
        try {
            set->members.push_back(p);
            set->lattices.push_back(lattice);
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }
    try {
        set->alphas.resize(static_cast<std::size_t>(nmem) + 1);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    return set;
}

// The new set replaces the slot's old one, and NAME takes its counts.
void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> data) {
    auto set = std::static_pointer_cast<const MstwSet>(std::move(data));
    const std::size_t s = frame::slot_index(nset, "mstwread");
    NAME.nmem[s] = set->nmem;
    NAME.ndef[s] = set->ndef;
    slot_stores.put(nset, std::move(set));
}

}  // namespace kelvor::mstw

extern "C" void mstwread(int32_t* nset) {
    using namespace kelvor::mstw;
    kelvor::frame::slot_index(*nset, "mstwread");
    attach_set(*nset, open_set(kelvor::core::slot_source(*nset)));
}
