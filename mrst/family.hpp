// What the MRST backends write alike around the bicubic kernel: the work
// tables of a read, their sets' common part, their alpha_s entry and its
// descriptor operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "core/backend.hpp"
#include "core/header_alphas.hpp"
#include "core/set_header.hpp"
#include "frame/fatal.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "mrst/bicubic.hpp"

namespace kelvor::mrst {

// A zeroed work table of n values; a table that cannot be had is the fatal
// "Memory allocation failed".
inline std::vector<double> work_table(std::size_t n) {
    try {
        return std::vector<double>(n, 0.0);
    } catch (const std::bad_alloc&) {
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

// The lines of one member into the node rows: x nodes 1..nx-1 (node nx, x = 1,
// is zero and not in the file), Q^2 nodes 1..nq at each, one statement of
// fields values a node. Field k goes to main-lattice density main_density[k]
// (-1: a sub-lattice); the charm and bottom fields go to their sub-lattices
// from the main node after charm_offset (bottom_offset) on, the first node
// of each sub-lattice carrying the values read at its main node.
template <int N>
void read_member(frame::Reader& in, const frame::Layout& layout, int fields, const int* main_density,
                 int charm_field, int bottom_field, int charm_offset, int bottom_offset, Rows<N>& main,
                 Rows<1>& charm, Rows<1>& bottom, double* line) {
    const int nx = main.rows.nx, nq = main.rows.nq;
    for (int n = 1; n < nx; ++n)
        for (int j = 1; j <= nq; ++j) {
            in.fixed(layout, std::span<double>(line, static_cast<std::size_t>(fields)));
            for (int k = 0; k < fields; ++k)
                if (main_density[k] >= 0) main.at(n, j, main_density[k]) = line[k];
            if (j > charm_offset) charm.at(n, j - charm_offset, 0) = line[charm_field];
            if (j > bottom_offset) bottom.at(n, j - bottom_offset, 0) = line[bottom_field];
        }
}

// What every set of the family holds beside its cells: the header it was
// read with, for its alpha_s.
struct SetOfFamily : core::SetData {
    core::SetHeader header;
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
    return core::mrs_alphas(static_cast<const SetOfFamily&>(set).header, 5, Q);
}

// The descriptor's attach: the set becomes slot nset's in stores (of the
// set's type Set) and NAME takes its counts.
template <class Set, class Stores>
void attach_to(Stores& stores, std::int32_t nset, std::shared_ptr<const core::SetData> data, const char* routine) {
    auto set = std::static_pointer_cast<const Set>(std::move(data));
    const std::size_t s = frame::slot_index(nset, routine);
    NAME.nmem[s] = set->nmem;
    NAME.ndef[s] = set->ndef;
    stores.put(nset, std::move(set));
}

}  // namespace kelvor::mrst
