// What the MRST backends write alike around the bicubic kernel: the work
// tables of a read, their sets' common part, their alpha_s entry and its
// descriptor operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/backend.hpp"
#include "core/header_values.hpp"
#include "core/set_header.hpp"
#include "frame/caller_cache.hpp"
#include "frame/fatal.hpp"
#include "frame/member_state.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "mrst/bicubic.hpp"

namespace kelvor::mrst {

// A zeroed work table of n values; a table that cannot be had, also one
// longer than any vector can be, is the fatal "Memory allocation failed".
inline std::vector<double> work_table(std::size_t n) {
    try {
        return std::vector<double>(n, 0.0);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    } catch (const std::length_error&) {
        frame::allocation_failed();
    }
}

// Node rows of N densities over nx x n nodes, with their derivative tables.
template <int N>
struct Rows {
    std::vector<double> v, d1, d2, d12;
    NodeRows<N> rows;
    Rows(int nx, int n)
        : v(work_table(static_cast<std::size_t>(nx) * static_cast<std::size_t>(n) * N)), d1(work_table(v.size())),
          d2(work_table(v.size())), d12(work_table(v.size())),
          rows{nx, n, v.data(), d1.data(), d2.data(), d12.data()} {}
    double& at(int i, int j, int p) { return v[rows.row(i, j) + static_cast<std::size_t>(p)]; }
};

// The work tables of a member's cells: one set per thread, kept while the
// thread computes members of one set (rows never written stay zero).
template <int N>
struct BuildRows {
    std::unique_ptr<Rows<N>> main;
    std::unique_ptr<Rows<1>> charm, bottom;
};
template <int N>
BuildRows<N>& build_rows(std::uint64_t set_id, int nx, int nq, int nqc, int nqb) {
    BuildRows<N>& w = frame::caller_cache<BuildRows<N>>(set_id);
    if (!w.main) {
        try {
            w.main = std::make_unique<Rows<N>>(nx, nq);
            w.charm = std::make_unique<Rows<1>>(nx, nqc);
            w.bottom = std::make_unique<Rows<1>>(nx, nqb);
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }
    return w;
}

// The lines of a member as read: (nx - 1) x nq statements of `fields`
// values each, one after the other into `lines`.
inline void read_lines(frame::Reader& in, const frame::Layout& layout, std::size_t fields, std::size_t statements,
                       double* lines) {
    for (std::size_t k = 0; k < statements; ++k, lines += fields) in.fixed(layout, std::span<double>(lines, fields));
}

// The lines of one member into the node rows: x nodes 1..nx-1 (node nx, x = 1,
// is zero and not in the file), Q^2 nodes 1..nq at each, one line of fields
// values a node. Field k goes to main-lattice density main_density[k] (-1: a
// sub-lattice); the charm and bottom fields go to their sub-lattices from the
// main node after charm_offset (bottom_offset) on, the first node of each
// sub-lattice carrying the values read at its main node.
template <int N>
void rows_from_lines(const double* line, int fields, const int* main_density, int charm_field, int bottom_field,
                     int charm_offset, int bottom_offset, Rows<N>& main, Rows<1>& charm, Rows<1>& bottom) {
    const int nx = main.rows.nx, nq = main.rows.nq;
    for (int n = 1; n < nx; ++n)
        for (int j = 1; j <= nq; ++j, line += fields) {
            for (int k = 0; k < fields; ++k)
                if (main_density[k] >= 0) main.at(n, j, main_density[k]) = line[k];
            if (j > charm_offset) charm.at(n, j - charm_offset, 0) = line[charm_field];
            if (j > bottom_offset) bottom.at(n, j - bottom_offset, 0) = line[bottom_field];
        }
}

// What every set of the family holds: the header it was read with, for its
// alpha_s; each member's lines as read; and the members' cells (Columns
// densities each), computed on a member's first use (selection, or
// evaluation through a handle), once per set and safely from many threads.
struct SetOfFamily : core::SetData {
    core::SetHeader header;
};

struct CellsBuilt {};

template <int Columns>
struct MemberCells : SetOfFamily {
    std::size_t cells_per_member = 0;
    std::size_t values_per_member = 0;   // of its lines
    frame::PageArray<double> lines;      // member after member, grown as read
    // address space for every member's cells, whose pages take memory once
    // the member's cells are written
    mutable frame::PageArray<Cell<Columns>> cells;
    frame::MemberState<CellsBuilt> coefficients;

    // The cells of member m, computed if they are not yet.
    [[gnu::always_inline]] const Cell<Columns>* of(int m) const {
        const auto k = static_cast<std::size_t>(m);
        if (coefficients.built(k) == nullptr) build(k);
        return place_of(m);
    }
    // Where the cells of member m lie, computed or not: for fetching ahead.
    [[gnu::always_inline]] const Cell<Columns>* place_of(int m) const {
        return cells.data() + static_cast<std::size_t>(m) * cells_per_member;
    }
    // Grows the lines by a member's, never ahead of what the file holds.
    double* next_member_lines() { return lines.grow(values_per_member); }
    // Once every member is read: room for the cells of all of them.
    void reserve_cells(std::size_t members) {
        if (cells_per_member != 0 && members > SIZE_MAX / sizeof(Cell<Columns>) / cells_per_member)
            frame::allocation_failed();
        cells.resize(members * cells_per_member);
        try {
            coefficients.resize(members);
        } catch (const std::bad_alloc&) {
            frame::allocation_failed();
        }
    }
    // Every member's cells at once: what a caller who wants all members up
    // front asks for (the memory and load time of a set whose cells are all
    // computed).
    void prepare_all() const {
        for (std::size_t m = 0; m < coefficients.size(); ++m) of(static_cast<int>(m));
    }
    // The coefficient bytes of all members, computed or not.
    std::size_t bytes() const { return cells.bytes(); }

private:
    [[gnu::noinline]] void build(std::size_t k) const {
        coefficients.get(k, [&] {
            fill(lines.data() + k * values_per_member, cells.data() + k * cells_per_member);
            return CellsBuilt{};
        });
    }

protected:
    // The cells of one member from its lines.
    virtual void fill(const double* member_lines, Cell<Columns>* member_cells) const = 0;
};

// The alpha_s entry of every MRST backend: the core's MRST alpha_s for the
// current slot with at most nflav active flavours.
inline void alfa_entry(std::int32_t* nflav, double* alfas, double* Q) {
    std::int32_t iset = 0;
    getnset(&iset);
    alphamrs(nflav, alfas, Q);
}

// The descriptor's alfa from an entry alfa(nflav, alfas, Q): at most five
// active flavours, the MRST fits have no top quark.
template <auto entry>
double alfa_five_flavours(double* Q) {
    std::int32_t nflav = 5;
    double alfas = 0.0;
    entry(&nflav, &alfas, Q);
    return alfas;
}

// The descriptor's alphas: the same alpha_s from the set's header.
inline double set_alphas(const core::SetData& set, std::int32_t, double Q) {
    const auto running = core::header_running(static_cast<const SetOfFamily&>(set).header, 5);
    return running ? core::run_alphas(*running, Q).alphas : std::numeric_limits<double>::quiet_NaN();
}

// The set and member of the current call; none, or a member the set does
// not hold, is a fatal stop naming the routine.
template <class Set>
struct Current {
    int imem;
    const Set& store;
};

template <class Set, class Stores>
Current<Set> current(const Stores& stores, const char* routine, const char* family) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    const Set* store = stores.get(iset);
    if (store == nullptr)
        frame::fatal(std::string(routine) + ": slot " + std::to_string(iset) + " holds no " + family + " set");
    getnmem(&iset, &imem);
    if (imem < 0 || imem > store->nmem)
        frame::fatal(std::string(routine) + ": member " + std::to_string(imem) + " is outside 0.." +
                     std::to_string(store->nmem) + " of the " + family + " set in slot " + std::to_string(iset));
    return {imem, *store};
}

// The selection of a member: checked against the slot's set and its cells
// computed before it is recorded.
template <class Stores>
void select(const Stores& stores, std::int32_t* mem, const char* routine, const char* family) {
    std::int32_t iset = 0;
    getnset(&iset);
    const auto* store = stores.get(iset);
    if (store == nullptr)
        frame::fatal(std::string(routine) + ": slot " + std::to_string(iset) + " holds no " + family + " set");
    if (*mem < 0 || *mem > store->nmem)
        frame::fatal(std::string(routine) + ": member " + std::to_string(*mem) + " is outside 0.." +
                     std::to_string(store->nmem) + " of the " + family + " set in slot " + std::to_string(iset));
    store->of(*mem);  // the member's cells, on its first selection
    setnmem(&iset, mem);
}

// The set form's member: a slot's may have been set without a selection
// (initevolvepdf), and one outside the set stops as evolve does.
[[noreturn, gnu::cold, gnu::noinline]] inline void member_out_of_range(int m, int nmem, const char* routine,
                                                                       const char* family) {
    frame::fatal(std::string(routine) + ": member " + std::to_string(m) + " is outside 0.." + std::to_string(nmem) +
                 " of the " + family + " set");
}

template <class Set>
[[gnu::always_inline]] inline const Set& checked(const core::SetData& data, int m, const char* routine,
                                                 const char* family) {
    const auto& store = static_cast<const Set&>(data);
    if (m < 0 || m > store.nmem) member_out_of_range(m, store.nmem, routine, family);
    return store;
}

}  // namespace kelvor::mrst
