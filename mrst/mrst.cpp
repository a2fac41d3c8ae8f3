// MRST grid backend: six light densities, charm and bottom per member on the
// 49 x 37 lattice in (ln x, ln Q^2), bicubic inside and continued beyond the
// lower x and upper Q^2 edges; below Q^2 = 1.25 the light densities follow a
// power law in Q^2 measured at the lattice's first Q^2 node. A slot holds
// its set.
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

constexpr int light = 6;  // upv dnv glu usea str dsea

frame::SlotStores<const Store<light>> stores;

// ln 1.2625: Q^2 = 1.25 x 1.01, where the power law's exponent is measured.
constexpr double lq_above_lowest = 0.2330938821673778;

// Below Q^2 = 1.25: from p0 at 1.25 and p1 at 1.2625, anom = (p1 - p0)/p0/0.01
// (1 where |p0| < 1e-4), and p0 r^(anom r + 1 - r) with r = Q^2/1.25.
[[gnu::always_inline]] inline void below_lowest(const Store<light>& store, int m, double lx, double qsq, double* v) {
    double p1[light], p0[light];
    light_at(store, m, lx, lq_above_lowest, p1);
    light_at(store, m, lx, axes().qql[0], p0);
    const double r = qsq / q2_lowest;
    for (int p = 0; p < light; ++p) {
        const double anom = std::fabs(p0[p]) < 1e-4 ? 1.0 : (p1[p] - p0[p]) / p0[p] / 0.01;
        v[p] = p0[p] * std::pow(r, anom * r + 1 - r);
    }
}

// Every density of member m at (ln x, ln Q^2); below Q^2 = 1.25 charm and
// bottom are zero (they start above 2.045).
[[gnu::always_inline]] inline void evaluate_point(const Store<light>& store, int m, mrst::Located c, double lx,
                                                  double lq, double qsq, double* v) {
    if (qsq < q2_lowest) {
        below_lowest(store, m, lx, qsq, v);
        v[Store<light>::charm] = v[Store<light>::bottom] = 0.0;
    } else {
        densities_at(store, m, c, lx, lq, qsq, v);
    }
}

// x*f of member m at (x, Q), and at n points (f[13 i ..] at (x[i], Q[i])).
// Built for AVX2 as well as the baseline, chosen when the library loads, with
// the whole evaluation inline: only the width of the vector operations
// differs, not their results.
KELVOR_CLONES("avx2", "default")
void point_xfx(const Store<light>& store, int m, double x, double Q, double* f) {
    double v[Store<light>::columns];
    xfx_of<light, evaluate_point>(store, m, x, Q, f, v);
}

KELVOR_CLONES("avx2", "default")
void points_xfx(const Store<light>& store, int m, std::size_t n, const double* x, const double* Q, double* f) {
    points_of<light, evaluate_point>(store, m, n, x, Q, f, 0, nullptr);
}

std::shared_ptr<const core::SetData> open_set(const core::SetSource& source) {
    return open_section<light>(source, "mrstread");
}

void attach_set(std::int32_t nset, std::shared_ptr<const core::SetData> set) {
    frame::attach_set<Store<light>>(stores, nset, std::move(set), "mrstread");
}

void xfx(const core::SetData& set, std::int32_t member, double x, double Q, double* f, double*) {
    point_xfx(mrst::checked<Store<light>>(set, member, "mrstevolve", "MRST"), member, x, Q, f);
}

void xfx_points(const core::SetData& set, std::int32_t member, std::size_t n, const double* x, const double* Q,
                double* f, double*) {
    if (n != 0) points_xfx(mrst::checked<Store<light>>(set, member, "mrstevolve", "MRST"), member, n, x, Q, f);
}

}  // namespace

const Store<6>* mrst_store(int nset) { return stores.get(nset); }

}  // namespace kelvor::mrst::grid

extern "C" {

void mrstread(int32_t* nset) {
    using namespace kelvor::mrst::grid;
    kelvor::frame::slot_index(*nset, "mrstread");
    attach_set(*nset, open_set(kelvor::core::slot_source(*nset)));
}

void mrstalfa(int32_t* nflav, double* alfas, double* Q) { kelvor::mrst::alfa_entry(nflav, alfas, Q); }

void mrstinit(double*, double*) {}

void mrstpdf(int32_t* mem) { kelvor::mrst::select(kelvor::mrst::grid::stores, mem, "mrstpdf", "MRST"); }

void mrstevolve(double* x, double* Q, double* f) {
    using namespace kelvor::mrst::grid;
    const auto c = kelvor::mrst::current<Store<light>>(stores, "mrstevolve", "MRST");
    point_xfx(c.store, c.imem, *x, *Q, f);
}

}  // extern "C"

namespace kelvor::core {

extern const Backend mrst_backend{.key = "mrst",
                                  .read = mrstread,
                                  .init = frame::init_of<mrstinit>,
                                  .pdf = mrstpdf,
                                  .evolve = frame::evolve_of<mrstevolve>,
                                  .alfa = mrst::alfa_five_flavours<mrstalfa>,
                                  .set_aside = frame::set_aside_of<mrst::grid::stores>,
                                  .put_back = frame::put_back_of<mrst::grid::stores>,
                                  .open = mrst::grid::open_set,
                                  .attach = mrst::grid::attach_set,
                                  .xfx = mrst::grid::xfx,
                                  .alphas = mrst::set_alphas,
                                  .xfx_points = mrst::grid::xfx_points};

}  // namespace kelvor::core
