// The set form of mstwread: the set's section, every member 0..nmem: eleven
// header statements, the member's Q^2 nodes and 63 x 48 grid lines, kept as
// read; a member's coefficients are computed on its first use.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/backend.hpp"
#include "frame/caller_cache.hpp"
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

constexpr std::size_t lines_per_member = std::size_t{nx - 1} * nq;

// The member's grid lines as they stand, x node outer (x = 1 is not in the
// file), into the set's grid; returns where they start.
std::size_t read_grid(frame::Reader& in, const MemberParameters& p, MstwSet& set) {
    const LineLayout layout = line_layout(p);
    const auto count = static_cast<std::size_t>(layout.count);
    const frame::Layout fields = frame::Layout::scientific_one_digit(layout.count, 12, 5);
    const std::size_t start = set.grid.size();
    double* line = set.grid.grow(lines_per_member * count);
    for (std::size_t k = 0; k < lines_per_member; ++k, line += count) {
        frame::ReadFailure failure;
        if (!in.try_fixed(fields, std::span<double>(line, count), &failure)) {
            frame::message().text("Error in MSTWevolve reading file").emit();
            in.fail(failure);
        }
    }
    return start;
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

}  // namespace

std::shared_ptr<const core::SetData> open_set(const core::SetSource& source) {
    frame::Reader& in = source.reader;
    std::int32_t nmem = 0, ndef = 0;
    in.free_items(nmem, ndef);
    if (nmem < 0) {
        // the family's own line, then where
        frame::begin_stop_message();
        frame::message().text("Error in MSTWread: invalid number of members, nmem = ").integer(nmem).emit();
        frame::write_diagnostic("mstwread: " + in.path() + ": nmem = " + std::to_string(nmem) +
                                " is no member count");
        frame::stop();
    }

    // The grid grows with each member read, never ahead of what the file
    // holds.
    auto set = std::make_shared<MstwSet>();
    set->nmem = nmem;
    set->ndef = ndef;
    for (int member = 0; member <= nmem; ++member) {
        MemberParameters p = read_member_header(in);
        Q2Nodes nodes;
        check_member(p, nodes);
        const std::size_t start = read_grid(in, p, *set);

        MemberLattice lattice;
        for (int m = 0; m < nq; ++m) lattice.qql[m] = std::log10(nodes.qq[m]);
        lattice.nqc0 = nodes.nqc0;
        lattice.nqb0 = nodes.nqb0;
        lattice.q_index = make_cell_index(lattice.qql.data(), nq);
        try {
            set->members.push_back(p);
            set->lattices.push_back(lattice);
            set->grid_start.push_back(start);
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }
    const auto members = static_cast<std::size_t>(nmem) + 1;
    if (members > SIZE_MAX / sizeof(Cell) / cells_per_member) frame::allocation_failed();
    set->cells.resize(members * cells_per_member);
    try {
        set->coefficients.resize(members);
        set->alphas.resize(members);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    if (source.header.prepare_all) prepare_all_members(*set);
    return set;
}

// A grid work area, made on first use.
struct WorkGrid {
    std::unique_ptr<MemberGrid> grid;
    MemberGrid* get() {
        if (!grid) {
            try {
                grid = std::make_unique<MemberGrid>();
            } catch (const std::bad_alloc&) {
                frame::allocation_failed();
            }
        }
        return grid.get();
    }
};

// The member's cells from its grid lines: every combination at once, as
// initialisemstwpdf gives them one at a time.
void MstwSet::build_cells(int member) const {
    const auto m = static_cast<std::size_t>(member);
    coefficients.get(m, [&] {
        // one grid work area per thread, kept while it builds this set's members
        MemberGrid* grid = frame::caller_cache<WorkGrid>(id).get();
        const LineLayout layout = line_layout(members[m]);
        const double* line = this->grid.data() + grid_start[m];
        for (int n = 1; n <= nx; ++n)
            for (int q = 1; q <= nq; ++q) {
                double* node = grid->values(n, q);
                std::fill(node, node + np, 0.0);  // and so at x = 1
                if (n == nx) continue;
                for (int k = 0; k < layout.count; ++k) node[layout.combination[k]] = line[k];
                line += layout.count;
            }
        const MemberLattice& lattice = lattices[m];
        fill_member_coefficients(*grid, xxl().data(), lattice.qql.data(), lattice.nqc0, lattice.nqb0,
                                 cells.data() + m * cells_per_member);
        return CellsBuilt{};
    });
}

void prepare_all_members(const MstwSet& set) {
    for (int member = 0; member <= set.nmem; ++member) set.member_cells(member);
}

// The new set replaces the slot's old one, and NAME takes its counts.
void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> data) {
    frame::attach_set<MstwSet>(slot_stores, nset, std::move(data), "mstwread");
}

}  // namespace kelvor::mstw

extern "C" void mstwread(int32_t* nset) {
    using namespace kelvor::mstw;
    kelvor::frame::slot_index(*nset, "mstwread");
    attach_set(*nset, open_set(kelvor::core::slot_source(*nset)));
}
