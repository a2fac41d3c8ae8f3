// The grid store and the operations both NNPDF formats share: reading the
// section, filling the alpha_s blocks, the member check, alpha_s of a slot,
// the range warnings, and the slot transactions.
#include "nnpdf/store.hpp"

#include <cmath>
#include <cstring>
#include <string>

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

const Format nnpdf10{"NNPDF 1.x", "nnpdfint", 60};
const Format nnpdf20{"NNPDF 2.0", "nnpdfint20", 100};

frame::SlotStores<GridSet> grid_store;

namespace {

using frame::fatal;

std::int32_t& replica_count(const Format& format) {
    return &format == &nnpdf10 ? nnpdf10cnrep.nrep : nnpdf20cnrep.nrep;
}

GridSet::Blocks current_blocks() {
    GridSet::Blocks b;
    b.nrep10 = nnpdf10cnrep.nrep;
    b.nrep20 = nnpdf20cnrep.nrep;
    std::memcpy(b.evflags, nnpdf10evflags.values, sizeof b.evflags);
    std::memcpy(b.evscale, nnpdf10evscale.values, sizeof b.evscale);
    std::memcpy(b.vfns, nnpdf10vfns.values, sizeof b.vfns);
    return b;
}

void restore_blocks(const GridSet::Blocks& b) {
    nnpdf10cnrep.nrep = b.nrep10;
    nnpdf20cnrep.nrep = b.nrep20;
    std::memcpy(nnpdf10evflags.values, b.evflags, sizeof b.evflags);
    std::memcpy(nnpdf10evscale.values, b.evscale, sizeof b.evscale);
    std::memcpy(nnpdf10vfns.values, b.vfns, sizeof b.vfns);
}

// The alpha_s parameters of a slot into the blocks alphannpdf reads.
void publish(const AlphasParameters& p) {
    nnpdf10evflags.values[0] = p.order;
    nnpdf10evflags.values[1] = 0;
    nnpdf10evflags.values[2] = 1;
    nnpdf10evflags.values[3] = 1;
    nnpdf10evscale.values[0] = p.q2fit;
    for (int k = 0; k < 3; ++k) nnpdf10vfns.values[k] = p.mass2[k];
    nnpdf10vfns.values[3] = p.alphas;
    nnpdf10vfns.values[4] = p.scale2;
}

// One node count: the warning when it is not the format's, a refusal when
// the slot has no places for it.
void check_count(const Format& format, const frame::Reader& in, const char* name,
                 std::int32_t count, int expected, int places) {
    if (count != expected)
        frame::message().text(std::string("WARNING CHANGE ") + name + " ACCORDING TO .QXgrid").emit();
    if (count > places)
        fatal(std::string(format.prefix) + "read: " + in.path() + ": " + name + " = " +
              std::to_string(count) + ", but a slot holds at most " + std::to_string(places) +
              " nodes");
}

// Members 0..nrep, each x node by Q^2 node a statement of thirteen reals,
// read straight into the member's place in the store.
void read_grids(frame::Reader& in, GridSet& set, std::int32_t nrep) {
    frame::FreeItem items[flavours];
    for (frame::FreeItem& it : items) it = frame::FreeItem{frame::FreeItem::Kind::Real, nullptr};
    const std::size_t statements = static_cast<std::size_t>(set.format->x_nodes) * q2_places;
    for (std::int64_t m = 0; m <= nrep; ++m) {
        double* values = set.grid.grow(set.member_values());
        for (std::size_t s = 0; s < statements; ++s, values += flavours) {
            for (int p = 0; p < flavours; ++p) items[p].target = values + p;
            in.free(items);
        }
    }
}

}  // namespace

const GridSet* evaluation_set(std::int32_t nset, std::int32_t m, const Format& format) {
    const GridSet* set = grid_store.get(nset);
    if (set == nullptr || set->format != &format || m < 0 || m > set->nrep) return nullptr;
    return set;
}

void read_section(std::int32_t nset, const Format& format) {
    frame::Reader& in = frame::channel();
    const std::size_t s = frame::slot_index(nset, std::string(format.prefix) + "read");
    in.free_items(NAME.nmem[s], NAME.ndef[s]);
    std::int32_t slot = nset;
    setnmem(&slot, &NAME.nmem[0]);

    auto set = std::make_shared<GridSet>();
    set->format = &format;
    set->blocks_before = current_blocks();

    in.free_items(set->nx);
    check_count(format, in, "NX", set->nx, format.x_nodes, x_places);
    for (int i = 0; i < set->nx; ++i) in.free_items(set->x[static_cast<std::size_t>(i)]);

    in.free_items(set->nq2);
    check_count(format, in, "NQ2", set->nq2, q2_places, q2_places);
    double discarded = 0.0;
    in.free_items(discarded);
    for (int j = 0; j < set->nq2; ++j) in.free_items(set->q2[static_cast<std::size_t>(j)]);

    for (std::size_t i = 0; i < set->x.size(); ++i) set->ln_x[i] = std::log(set->x[i]);
    for (std::size_t j = 0; j < set->q2.size(); ++j) set->ln_q2[j] = std::log(set->q2[j]);

    std::int32_t nrep = 0;
    in.free_items(nrep);
    if (nrep >= 0) {
        read_grids(in, *set, nrep);
        set->nrep = nrep;
    }
    // only a completely read set replaces what the slot held
    grid_store.put(nset, std::move(set));
    replica_count(format) = nrep;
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
    p.alphas = alphas;
    p.scale2 = scale * scale;
    nnpdf10vfns.values[3] = p.alphas;
    nnpdf10vfns.values[4] = p.scale2;
    if (GridSet* set = grid_store.get(nset)) {
        set->alphas = p;
        set->initialised = true;
    }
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
    GridSet* set = grid_store.get(nset);
    if (set != nullptr && set->nrep >= 0 && mem > set->nrep)
        fatal(std::string(format.prefix) + "pdf: member " + std::to_string(mem) +
              " is outside the replicas 0.." + std::to_string(set->nrep) +
              " of the set in slot " + std::to_string(nset));
    if (set != nullptr) set->selected = true;
}

double slot_alphas(double* Q) {
    std::int32_t nset = 0;
    getnset(&nset);
    const GridSet* set = grid_store.get(nset);
    if (set == nullptr || !set->initialised) return alphannpdf(Q);
    // the slot's own parameters, the blocks left as the last init made them
    const GridSet::Blocks before = current_blocks();
    publish(set->alphas);
    const double alphas = alphannpdf(Q);
    restore_blocks(before);
    return alphas;
}

void check_range(double x, double q2, std::int32_t nset, std::int32_t m) {
    double xmin = 0.0, xmax = 0.0, q2max = 0.0, q2min = 0.0;
    getxminm(&nset, &m, &xmin);
    getxmaxm(&nset, &m, &xmax);
    getq2maxm(&nset, &m, &q2max);
    getq2minm(&nset, &m, &q2min);
    if (x < xmin || x > xmax) {
        frame::write_line("  PARTON INTERPOLATION: X OUT OF RANGE -- STOP");
        frame::message().text("X= ").real(x).text(" XMAX, XMIN = ").real(xmax).real(xmin).emit();
    }
    if (q2 < q2min || q2 > q2max) {
        frame::write_line("  PARTON INTERPOLATION: Q2 OUT OF RANGE -- STOP");
        frame::message().text("Q2 ,Q2MIN, Q2MAX = ").real(q2).real(q2min).real(q2max).emit();
    }
}

namespace {
struct Kept {
    std::shared_ptr<GridSet> set;
    GridSet::Blocks blocks;
};
}  // namespace

std::shared_ptr<void> set_aside(std::int32_t nset) {
    auto held = std::static_pointer_cast<GridSet>(grid_store.set_aside(nset));
    // A set never selected is the one of a load that stopped after its read:
    // the count and blocks it published go back to what they were.
    if (held != nullptr && !held->selected) restore_blocks(held->blocks_before);
    auto kept = std::make_shared<Kept>();
    kept->set = std::move(held);
    kept->blocks = current_blocks();
    return kept;
}

void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    auto k = std::static_pointer_cast<Kept>(std::move(kept));
    if (k == nullptr) return;
    grid_store.put(nset, std::move(k->set));
    restore_blocks(k->blocks);
}

}  // namespace kelvor::nnpdf
