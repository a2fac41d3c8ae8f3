// MRST QED grid backend: the MRST lattice with a photon density beside the
// eight partons; nothing below the first Q^2 node (every density and the
// photon are zero there). A slot holds its set.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "frame/clones.hpp"
#include "core/backend.hpp"
#include "frame/adapters.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/grid.hpp"
#include "mrst/mrst.hpp"

namespace kelvor::mrst::grid {

namespace {

constexpr int light = 7;  // upv dnv glu usea str dsea photon

frame::SlotStores<const Store<light>> stores;

// Every density of member m at (ln x, ln Q^2); below the first Q^2 node the
// lattice gives zero.
[[gnu::always_inline]] inline void evaluate_point(const Store<light>& store, int m, mrst::Located c, double lx,
                                                  double lq, double qsq, double* v) {
    densities_at(store, m, c, lx, lq, qsq, v);
}

// x*f of member m at (x, Q) and its photon, and the same at n points
// (f[13 i ..] and photon_out[i] at (x[i], Q[i])). Built for AVX2 as well as
// the baseline, chosen when the library loads, with the whole evaluation
// inline: only the width of the vector operations differs, not their results.
KELVOR_CLONES("avx2", "default")
void point_xfx(const Store<light>& store, int m, double x, double Q, double* f, double* photon_out) {
    double v[Store<light>::columns];
    xfx_of<light, evaluate_point>(store, m, x, Q, f, v);
    *photon_out = v[photon];
}

KELVOR_CLONES("avx2", "default")
void points_xfx(const Store<light>& store, int m, std::size_t n, const double* x, const double* Q, double* f,
                double* photon_out) {
    points_of<light, evaluate_point>(store, m, n, x, Q, f, photon, photon_out);
}

std::shared_ptr<const core::SetData> open_set(const core::SetSource& source) {
    return open_section<light>(source, "mrstqedread");
}

void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    frame::attach_set<Store<light>>(stores, nset, std::move(set), "mrstqedread");
}

void xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double* photon_out) {
    double unused = 0.0;
    point_xfx(mrst::checked<Store<light>>(set, member, "mrstqedevolve", "MRST QED"), member, x, Q, f,
              photon_out ? photon_out : &unused);
}

void xfx_points(const core::SetData& set, std::int32_t member, std::size_t n, const double* x, const double* Q,
                double* f, double* photon_out) {
    if (n != 0)
        points_xfx(mrst::checked<Store<light>>(set, member, "mrstqedevolve", "MRST QED"), member, n, x, Q, f,
                   photon_out);
}

}  // namespace

const Store<7>* mrstqed_store(int nset) { return stores.get(nset); }

}  // namespace kelvor::mrst::grid

extern "C" {

void mrstqedread(int32_t* nset) {
    using namespace kelvor::mrst::grid;
    kelvor::frame::slot_index(*nset, "mrstqedread");
    attach_set(*nset, open_set(kelvor::core::slot_source(*nset)));
}

void mrstqedalfa(int32_t* nflav, double* alfas, double* Q) { kelvor::mrst::alfa_entry(nflav, alfas, Q); }

void mrstqedinit(double*, double*) {}

void mrstqedpdf(int32_t* mem) {
    kelvor::mrst::select(kelvor::mrst::grid::stores, mem, "mrstqedpdf", "MRST QED");
}

void mrstqedevolve(double* x, double* Q, double* f, double* photon_out) {
    using namespace kelvor::mrst::grid;
    const auto c = kelvor::mrst::current<Store<light>>(stores, "mrstqedevolve", "MRST QED");
    point_xfx(c.store, c.imem, *x, *Q, f, photon_out);
}

}  // extern "C"

namespace kelvor::core {

namespace {
void evolve(double* x, double* Q, double* f, double* photon) {
    double unused = 0.0;
    mrstqedevolve(x, Q, f, photon ? photon : &unused);
}
}  // namespace

extern const Backend mrstqed_backend{.key = "mrstqed",
                                     .read = mrstqedread,
                                     .init = frame::init_of<mrstqedinit>,
                                     .pdf = mrstqedpdf,
                                     .evolve = evolve,
                                     .alfa = mrst::alfa_five_flavours<mrstqedalfa>,
                                     .has_photon = true,
                                     .set_aside = frame::set_aside_of<mrst::grid::stores>,
                                     .put_back = frame::put_back_of<mrst::grid::stores>,
                                     .open = mrst::grid::open_set,
                                     .attach = mrst::grid::attach_set,
                                     .xfx = mrst::grid::xfx,
                                     .alphas = mrst::set_alphas,
                                     .xfx_points = mrst::grid::xfx_points};

}  // namespace kelvor::core
