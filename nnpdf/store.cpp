// The sets and slot stores both NNPDF formats share, and their common
// operations: opening a section into a set and attaching it to a slot, the
// read, filling the alpha_s blocks, the member check, alpha_s, the range
// warnings, and the slot transactions.
#include "nnpdf/store.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/alphas.hpp"
#include "frame/fatal.hpp"
#include "frame/message.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"

extern "C" {
struct kelvor_nnpdf10cnrep_block nnpdf10cnrep;
struct kelvor_nnpdf20cnrep_block nnpdf20cnrep;
}

namespace kelvor::nnpdf {

// A format is recognised by the address of these objects, in replica_count and evaluation_set, so
// they must be passed by reference and never copied.
const Format nnpdf10{"NNPDF 1.x", "nnpdfint", 60};
const Format nnpdf20{"NNPDF 2.0", "nnpdfint20", 100};

frame::SlotStores<const GridSet> grid_store;

namespace {

using frame::fatal;

// The process-wide blocks a read and an init publish.
struct Blocks {
    std::int32_t nrep10 = 0, nrep20 = 0;
    std::int32_t evflags[4] = {};
    double evscale[2] = {};
    double vfns[5] = {};
};

std::int32_t& replica_count(const Format& format) {
    return &format == &nnpdf10 ? nnpdf10cnrep.nrep : nnpdf20cnrep.nrep;
}

Blocks current_blocks() {
    Blocks b;
    b.nrep10 = nnpdf10cnrep.nrep;
    b.nrep20 = nnpdf20cnrep.nrep;
    std::memcpy(b.evflags, nnpdf10evflags.values, sizeof b.evflags);
    std::memcpy(b.evscale, nnpdf10evscale.values, sizeof b.evscale);
    std::memcpy(b.vfns, nnpdf10vfns.values, sizeof b.vfns);
    return b;
}

void restore_blocks(const Blocks& b) {
    nnpdf10cnrep.nrep = b.nrep10;
    nnpdf20cnrep.nrep = b.nrep20;
    std::memcpy(nnpdf10evflags.values, b.evflags, sizeof b.evflags);
    std::memcpy(nnpdf10evscale.values, b.evscale, sizeof b.evscale);
    std::memcpy(nnpdf10vfns.values, b.vfns, sizeof b.vfns);
}

// The alpha_s parameters into the blocks alphannpdf reads.
void publish(const AlphasParameters& p) {
    // The second place of nnpdf10evscale is not touched here: evolve_window keeps the Q^2 of the
    // current point there.
    nnpdf10evflags.values[0] = p.order;
    nnpdf10evflags.values[1] = 0;
    nnpdf10evflags.values[2] = 1;
    nnpdf10evflags.values[3] = 1;
    nnpdf10evscale.values[0] = p.q2fit;
    for (int k = 0; k < 3; ++k) nnpdf10vfns.values[k] = p.mass2[k];
    nnpdf10vfns.values[3] = p.alphas;
    nnpdf10vfns.values[4] = p.scale2;
}

// What init takes from the core's services (getorderpdfm, getq2fitm,
// getqmassm, getalfas), as they answer it from the header.
AlphasParameters alphas_parameters(const core::SetHeader& h) {
    AlphasParameters p;
    p.order = h.order_pdf;
    p.q2fit = h.q2fit;
    const double masses[3] = {h.charm_mass, h.bottom_mass, h.top_mass};
    for (int k = 0; k < 3; ++k) p.mass2[k] = masses[k] * masses[k];
    p.alphas = h.alphas_ref;
    p.scale2 = h.alphas_ref_q * h.alphas_ref_q;
    return p;
}

// One node count: the warning when it is not the format's, a refusal when
// the set has no places for it.
void check_count(const Format& format, const frame::Reader& in, const char* name,
                 std::int32_t count, int expected, int places) {
    if (count != expected)
        frame::message().text(std::string("WARNING CHANGE ") + name + " ACCORDING TO .QXgrid").emit();
    // Runs before the nodes are read, so an oversized count stops before it can write past the
    // slot's arrays. A smaller count than the format's gets only the warning.
    if (count > places)
        fatal(std::string(format.prefix) + "read: " + in.path() + ": " + name + " = " +
              std::to_string(count) + ", but a slot holds at most " + std::to_string(places) +
              " nodes");
}

// The first record's nmem is the highest member a caller may select, so it
// must be a replica the section holds. Checked on NREP, before any grid is
// read: a count the file does not hold sizes nothing.
void check_member_count(const Format& format, const frame::Reader& in, std::int32_t nmem,
                        std::int32_t nrep) {
    const std::string where = std::string(format.prefix) + "read: " + in.path() + ": nmem = " +
                              std::to_string(nmem);
    if (nmem < 0) fatal(where + " is negative");
    if (nrep < 0)
        fatal(where + ", but the section holds no replicas (NREP = " + std::to_string(nrep) + ")");
    if (nmem > nrep)
        fatal(where + ", but the section holds the replicas 0.." + std::to_string(nrep) + " only");
}

// Members 0..nrep, each x node by Q^2 node a statement of thirteen reals,
// read straight into the member's place in the set. A section that ends
// before a member's grid says so with NREP (one ending within a grid is the
// reader's failure at its line).
void read_grids(frame::Reader& in, GridSet& set, std::int32_t nrep) {
    frame::FreeItem items[flavours];
    for (frame::FreeItem& it : items) it = frame::FreeItem{frame::FreeItem::Kind::Real, nullptr};
    const std::size_t statements = static_cast<std::size_t>(set.format->x_nodes) * q2_places;
    for (std::int64_t m = 0; m <= nrep; ++m) {
        if (in.at_end())
            fatal(std::string(set.format->prefix) + "read: " + in.path() + ":" +
                  std::to_string(in.line()) + ": NREP = " + std::to_string(nrep) +
                  ", but the section ends before the grid of member " + std::to_string(m));
        double* values = set.grid.grow(set.member_values());
        for (std::size_t s = 0; s < statements; ++s, values += flavours) {
            for (int p = 0; p < flavours; ++p) items[p].target = values + p;
            in.free(items);
        }
    }
}

}  // namespace

std::shared_ptr<const core::SetData> open_section(const core::SetSource& source, const Format& format) {
    frame::Reader& in = source.reader;
    const core::SetHeader& h = source.header;
    auto stored = std::make_shared<GridSet>();
    GridSet& set = *stored;
    set.format = &format;
    set.limits = Limits{h.xmin, h.xmax, h.q2min, h.q2max};
    set.alphas = alphas_parameters(h);

    in.free_items(set.nmem, set.ndef);

    in.free_items(set.nx);
    check_count(format, in, "NX", set.nx, format.x_nodes, x_places);
    for (int i = 0; i < set.nx; ++i) in.free_items(set.x[static_cast<std::size_t>(i)]);

    in.free_items(set.nq2);
    check_count(format, in, "NQ2", set.nq2, q2_places, q2_places);
    double discarded = 0.0;
    in.free_items(discarded);
    for (int j = 0; j < set.nq2; ++j) in.free_items(set.q2[static_cast<std::size_t>(j)]);

    for (std::size_t i = 0; i < set.x.size(); ++i) set.ln_x[i] = std::log(set.x[i]);
    for (std::size_t j = 0; j < set.q2.size(); ++j) set.ln_q2[j] = std::log(set.q2[j]);

    std::int32_t nrep = 0;
    in.free_items(nrep);
    check_member_count(format, in, set.nmem, nrep);
    read_grids(in, set, nrep);
    set.nrep = nrep;
    return stored;
}

void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> data, const Format& format) {
    auto set = std::static_pointer_cast<const GridSet>(std::move(data));
    const std::size_t s = frame::slot_index(nset, std::string(format.prefix) + "read");
    NAME.nmem[s] = set->nmem;
    NAME.ndef[s] = set->ndef;
    std::int32_t slot = nset;
    setnmem(&slot, &NAME.nmem[0]);
    set->held_by_slot.store(true, std::memory_order_relaxed);
    grid_store.put(nset, std::move(set));
    replica_count(format) = grid_store.get(nset)->nrep;
}

void read_section(std::int32_t nset, const Format& format) {
    frame::slot_index(nset, std::string(format.prefix) + "read");
    attach_set(nset, open_section(core::slot_source(nset), format), format);
}

void init_slot(std::int32_t nset, double* q2fit) {
    std::int32_t slot = nset;
    AlphasParameters p;
    getorderpdfm(&slot, &p.order);
    getq2fitm(&slot, q2fit);
    p.q2fit = *q2fit;
    for (std::int32_t quark = 4; quark <= 6; ++quark) {
        double mass = 0.0;
        getqmassm(&slot, &quark, &mass);
        p.mass2[quark - 4] = mass * mass;
    }
    publish(p);
    initevolvepdf(&slot, &NAME.mem);
    double alphas = 0.0, scale = 0.0;
    getalfas(&slot, &alphas, &scale);
    nnpdf10vfns.values[3] = alphas;
    nnpdf10vfns.values[4] = scale * scale;
}

void check_member(std::int32_t mem, const Format& format) {
    if (mem < 0) {
        frame::begin_stop_message();
        frame::message().text("NNPDF set:").emit();
        frame::message().text("PDF member out of range:").emit();
        frame::message().text("member = ").integer(mem).emit();
        frame::stop();
    }
    std::int32_t nset = 0;
    getnset(&nset);
    const GridSet* set = grid_store.get(nset);
    if (set != nullptr && mem > set->nrep)
        fatal(std::string(format.prefix) + "pdf: member " + std::to_string(mem) +
              " is outside the replicas 0.." + std::to_string(set->nrep) +
              " of the set in slot " + std::to_string(nset));
}

double set_alphas(const GridSet& set, double Q) {
    // alphannpdf over the blocks this set's init fills, read from the set
    const AlphasParameters& p = set.alphas;
    if (p.order < 0 || p.order > 2) return std::numeric_limits<double>::quiet_NaN();
    // sqrt of a negative square is NaN, which the running refuses
    const core::Running running{p.alphas, std::sqrt(p.scale2), p.order + 1,
                                {std::sqrt(p.mass2[0]), std::sqrt(p.mass2[1]), std::sqrt(p.mass2[2])}, 6};
    return core::run_alphas(running, Q).alphas;
}

double slot_alphas(double* Q) {
    std::int32_t nset = 0;
    getnset(&nset);
    const GridSet* set = grid_store.get(nset);
    if (set == nullptr) return alphannpdf(Q);
    return set_alphas(*set, *Q);
}

void check_range(const Limits& limits, double x, double q2) {
    if (x < limits.xmin || x > limits.xmax) {
        frame::write_line("  PARTON INTERPOLATION: X OUT OF RANGE -- STOP");
        frame::message().text("X= ").real(x).text(" XMAX, XMIN = ").real(limits.xmax).real(limits.xmin).emit();
    }
    if (q2 < limits.q2min || q2 > limits.q2max) {
        frame::write_line("  PARTON INTERPOLATION: Q2 OUT OF RANGE -- STOP");
        frame::message()
            .text("Q2 ,Q2MIN, Q2MAX = ")
            .real(q2)
            .real(limits.q2min)
            .real(limits.q2max)
            .emit();
    }
}

Limits slot_limits(std::int32_t nset, std::int32_t m) {
    Limits l;
    getxminm(&nset, &m, &l.xmin);
    getxmaxm(&nset, &m, &l.xmax);
    getq2maxm(&nset, &m, &l.q2max);
    getq2minm(&nset, &m, &l.q2min);
    return l;
}

void no_member(const Format& format, std::int32_t nset, std::int32_t m) {
    fatal(std::string(format.prefix) + "evolve: slot " + std::to_string(nset) + " holds no " +
          format.name + " member " + std::to_string(m));
}

namespace {
struct Kept {
    std::shared_ptr<void> set;
    Blocks blocks;
};
}  // namespace

std::shared_ptr<void> set_aside(std::int32_t nset) {
    auto kept = std::make_shared<Kept>();
    kept->set = grid_store.set_aside(nset);
    kept->blocks = current_blocks();
    return kept;
}

void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    auto k = std::static_pointer_cast<Kept>(std::move(kept));
    if (k == nullptr) return;
    grid_store.put_back(nset, std::move(k->set));
    restore_blocks(k->blocks);
}

}  // namespace kelvor::nnpdf
