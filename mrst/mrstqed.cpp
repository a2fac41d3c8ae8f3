// MRST QED grid backend: the MRST lattice with a photon density beside the
// eight partons; nothing below the first Q^2 node (every density and the
// photon are zero there). Each slot has its own store.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/backend.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/grid.hpp"
#include "mrst/mrst.hpp"

namespace kelvor::mrst::grid {

namespace {

constexpr int light = 7;  // upv dnv glu usea str dsea photon

frame::SlotStores<Store<light>> stores;

// Every density of member m at (ln x, ln Q^2); below the first Q^2 node the
// lattice gives zero. Built for AVX2 as well as the baseline, chosen when the
// library loads: only the width of the vector operations differs, not their
// results.
__attribute__((target_clones("avx2", "default")))
void evaluate_point(const Store<light>& store, int m, double lx, double lq, double qsq, double* v) {
    densities_at(store, m, lx, lq, qsq, v);
}

}  // namespace

const Store<7>* mrstqed_store(int nset) { return stores.get(nset); }

}  // namespace kelvor::mrst::grid

extern "C" {

void mrstqedread(int32_t* nset) {
    using namespace kelvor::mrst::grid;
    auto store = read_section<light>(kelvor::frame::channel(), *nset, "mrstqedread");
    // only a completely read set replaces what the slot held
    stores.put(*nset, std::move(store));
}

void mrstqedalfa(int32_t* nflav, double* alfas, double* Q) {
    int32_t iset = 0;
    getnset(&iset);
    alphamrs(nflav, alfas, Q);
}

void mrstqedinit(double*, double*) {}

void mrstqedpdf(int32_t* mem) {
    kelvor::mrst::grid::select(kelvor::mrst::grid::stores, mem, "mrstqedpdf", "MRST QED");
}

void mrstqedevolve(double* x, double* Q, double* f, double* photon_out) {
    using namespace kelvor::mrst::grid;
    const double qsq = *Q * *Q;
    const double lx = std::log(*x), lq = std::log(qsq);
    const Current<light> c = current<light>(stores, "mrstqedevolve", "MRST QED");

    double v[Store<light>::columns];
    if (std::isnan(*x) || std::isnan(qsq))
        for (double& each : v) each = std::numeric_limits<double>::quiet_NaN();
    else
        evaluate_point(c.store, c.imem, lx, lq, qsq, v);
    assemble<light>(v, f);
    *photon_out = v[photon];
}

}  // extern "C"

namespace kelvor::core {

namespace {
void init(std::int32_t*) {
    double eorder = 0.0, q2fit = 0.0;
    mrstqedinit(&eorder, &q2fit);
}
void evolve(double* x, double* Q, double* f, double* photon) {
    double unused = 0.0;
    mrstqedevolve(x, Q, f, photon ? photon : &unused);
}
// At most five active flavours: the MRST fits have no top quark.
double alfa(double* Q) {
    std::int32_t nflav = 5;
    double alfas = 0.0;
    mrstqedalfa(&nflav, &alfas, Q);
    return alfas;
}
std::shared_ptr<void> set_aside(std::int32_t nset) { return mrst::grid::stores.set_aside(nset); }
void put_back(std::int32_t nset, std::shared_ptr<void> kept) { mrst::grid::stores.put_back(nset, std::move(kept)); }
}  // namespace

extern const Backend mrstqed_backend{.key = "mrstqed",
                                     .read = mrstqedread,
                                     .init = init,
                                     .pdf = mrstqedpdf,
                                     .evolve = evolve,
                                     .alfa = alfa,
                                     .has_photon = true,
                                     .set_aside = set_aside,
                                     .put_back = put_back};

}  // namespace kelvor::core
