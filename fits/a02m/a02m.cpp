// A02M backend: the lattice, table and splines of the ABKM09 backend
// (fits/abkm09/lattice.hpp) for members 0..17, with each density column
// divided by a large-x factor (1 - x)^n at read and multiplied by it again
// after interpolation; the densities are frozen below Q^2 = 0.8 and above
// 2e8, and alpha_s is linear in s. Each slot holds its own set and the
// member selected for it.
#include "kelvor/a02m.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/backend.hpp"
#include "fits/abkm09/lattice.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::a02m {

using namespace kelvor::abkm09;

namespace {

// The large-x exponents of the columns: alpha_s, u - ubar, d - dbar, g,
// ubar, s, dbar, c, b, t.
const Family a02m{.read_entry = "a02mread",
                  .label = "A02M",
                  .pdf_title = "A02M PDF set:",
                  .npar = 17,
                  .nexp = {0, 3, 4, 5, 5, 5, 5, 5, 5, 5}};

frame::SlotStores<SplineTable> stores;

constexpr double q2_low = 0.8;
constexpr double q2_high = 2e8;
constexpr double x_low = 1e-7;

const SplineTable& current_table(const char* entry) {
    std::int32_t iset = 0;
    getnset(&iset);
    const SplineTable* t = stores.get(iset);
    if (t == nullptr)
        fatal(std::string(entry) + ": slot " + std::to_string(iset) + " holds no A02M set");
    if (t->dels == 0.0)
        fatal(std::string(entry) + ": slot " + std::to_string(iset) +
              ": a02minit has not run since the set was read");
    return *t;
}

}  // namespace

}  // namespace kelvor::a02m

using namespace kelvor::a02m;

extern "C" {

void a02mread(std::int32_t* nset) {
    kelvor::frame::Reader& in = kelvor::frame::channel();
    auto table = std::make_shared<SplineTable>();
    read_section(in, a02m, *table);
    // only a completely read set replaces what the slot held
    const std::size_t s = static_cast<std::size_t>(*nset - 1);
    NAME.nmem[s] = a02m.npar;
    NAME.ndef[s] = 0;
    stores.put(*nset, std::move(table));
}

void a02minit() {
    std::int32_t iset = 0;
    getnset(&iset);
    SplineTable* t = stores.get(iset);
    if (t == nullptr) fatal("a02minit: slot " + std::to_string(iset) + " holds no A02M set");
    initialise(*t);
}

void a02mpdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    SplineTable* t = stores.get(iset);
    if (t == nullptr) fatal("a02mpdf: slot " + std::to_string(iset) + " holds no A02M set");
    if (*mem < 0 || *mem > t->npar) member_out_of_range(a02m, *mem);
    t->pdfmem = *mem;
}

void a02mevolve(double* x, double* Q, double* f) {
    const SplineTable& t = current_table("a02mevolve");
    const double q2 = *Q * *Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (*x < x_low || *x > 1.0) warn_x(*x);
    if (std::isnan(*x) || std::isnan(q2)) {
        for (int k = 0; k < 13; ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double xc = std::fmin(std::fmax(*x, x_low), 1.0);
    const XPlace at = locate_x(xc);
    const int m = t.pdfmem;

    static const double s_high = s_of(q2_high);
    const double s = q2 < q2_low ? s_origin : q2 > q2_high ? s_high : s_of(q2);
    const SWeights w = weights_at(place_in_s((s - s_origin) / t.dels));
    double v0[densities] = {}, v1[densities], v2[densities];
    if (!w.linear) row_values(t.row(m, at.ix, w.is - 1), at.dx, v0);
    row_values(t.row(m, at.ix, w.is), at.dx, v1);
    row_values(t.row(m, at.ix, w.is + 1), at.dx, v2);

    // the large-x factors of the clamped x
    const double y = 1.0 - xc;
    double factor[6];
    for (int n = 3; n <= 5; ++n) factor[n] = ipow(y, n);
    double r[densities];
    for (int k = 0; k < densities; ++k) {
        const double v =
            w.linear ? w.w1 * v1[k] + w.w2 * v2[k] : w.w0 * v0[k] + w.w1 * v1[k] + w.w2 * v2[k];
        r[k] = v * factor[a02m.nexp[static_cast<std::size_t>(k + 1)]];
    }

    // r: u - ubar, d - dbar, g, ubar, s, dbar, c, b, t
    f[0] = r[8];         // tbar
    f[1] = r[7];         // bbar
    f[2] = r[6];         // cbar
    f[3] = r[4];         // sbar
    f[4] = r[3];         // ubar
    f[5] = r[5];         // dbar
    f[6] = r[2];         // g
    f[7] = r[5] + r[1];  // d
    f[8] = r[3] + r[0];  // u
    f[9] = r[4];         // s
    f[10] = r[6];        // c
    f[11] = r[7];        // b
    f[12] = r[8];        // t
}

void a02malfa(double* alfas, double* Q) {
    const SplineTable& t = current_table("a02malfa");
    const double q2 = *Q * *Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (std::isnan(q2)) {
        *alfas = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    static const double s_high = s_single_of(q2_high);
    const double s = q2 < q2_low ? s_single_origin : q2 > q2_high ? s_high : s_single_of(q2);
    const SPlace p = place_in_s((s - s_single_origin) / t.dels);
    const int m = t.pdfmem;
    *alfas = (1.0 - p.ds) * t.alpha(m, p.is) + p.ds * t.alpha(m, p.is + 1);
}

}  // extern "C"

namespace kelvor::core {

namespace {
void a02m_init(std::int32_t*) { a02minit(); }
void a02m_evolve(double* x, double* Q, double* f, double*) { a02mevolve(x, Q, f); }
double a02m_alfa(double* Q) {
    double alfas = 0.0;
    a02malfa(&alfas, Q);
    return alfas;
}
std::shared_ptr<void> a02m_set_aside(std::int32_t nset) { return stores.set_aside(nset); }
void a02m_put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    stores.put_back(nset, std::move(kept));
}
}  // namespace

extern const Backend a02m_backend{.key = "a02m",
                                  .read = a02mread,
                                  .init = a02m_init,
                                  .pdf = a02mpdf,
                                  .evolve = a02m_evolve,
                                  .alfa = a02m_alfa,
                                  .set_aside = a02m_set_aside,
                                  .put_back = a02m_put_back};

}  // namespace kelvor::core
