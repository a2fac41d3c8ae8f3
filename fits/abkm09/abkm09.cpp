// ABKM09 backend: alpha_s and nine densities for members 0..25 on the
// built-in lattice of 99 x places by 20 Q^2 nodes, cubic splines along x
// made at read, quadratic interpolation in s = ln ln(Q^2/0.04), and below
// Q^2 = 1 a cubic in Q^2 that vanishes at Q^2 = 0. Each slot holds its own
// set and the member selected for it (lattice.hpp has what A02M shares).
#include "kelvor/abkm09.h"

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

namespace kelvor::abkm09 {

namespace {

const Family abkm09{.read_entry = "abkm09read",
                    .label = "ABKM09",
                    .pdf_title = "ABKM09 PDF set:",
                    .npar = 25,
                    .nexp = {}};

frame::SlotStores<SplineTable> stores;

constexpr double q2_low = 1.0;   // below: the cubic continuation
constexpr double q2_high = 2e8;  // above: the last node
constexpr double x_low = 1e-7;

// The divisors of the continuation's central differences: 0.1 in single
// precision, and its square formed in double precision.
constexpr double tenth_single = static_cast<double>(0.1f);        // 0.10000000149011612
constexpr double hundredth_single = tenth_single * tenth_single;  // 0.010000000298023226

// The table of the current slot, ready for evaluation; a call on a slot
// without one stops (the core never makes such a call).
const SplineTable& current_table(const char* entry) {
    std::int32_t iset = 0;
    getnset(&iset);
    const SplineTable* t = stores.get(iset);
    if (t == nullptr)
        fatal(std::string(entry) + ": slot " + std::to_string(iset) + " holds no ABKM09 set");
    if (t->dels == 0.0)
        fatal(std::string(entry) + ": slot " + std::to_string(iset) +
              ": abkm09init has not run since the set was read");
    return *t;
}

// Interpolation in s of three rows' values with the weights of the rule.
inline double in_s(const SWeights& w, double v0, double v1, double v2) {
    return w.linear ? w.w1 * v1 + w.w2 * v2 : w.w0 * v0 + w.w1 * v1 + w.w2 * v2;
}

void fill_nan(double* f) {
    for (int k = 0; k < 13; ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

}  // namespace kelvor::abkm09

using namespace kelvor::abkm09;

extern "C" {

void abkm09read(std::int32_t* nset) {
    kelvor::frame::Reader& in = kelvor::frame::channel();
    auto table = std::make_shared<SplineTable>();
    read_section(in, abkm09, *table);
    // only a completely read set replaces what the slot held
    const std::size_t s = static_cast<std::size_t>(*nset - 1);
    NAME.nmem[s] = abkm09.npar;
    NAME.ndef[s] = 0;
    stores.put(*nset, std::move(table));
}

void abkm09init() {
    std::int32_t iset = 0;
    getnset(&iset);
    SplineTable* t = stores.get(iset);
    if (t == nullptr) fatal("abkm09init: slot " + std::to_string(iset) + " holds no ABKM09 set");
    initialise(*t);
}

void abkm09pdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    SplineTable* t = stores.get(iset);
    if (t == nullptr) fatal("abkm09pdf: slot " + std::to_string(iset) + " holds no ABKM09 set");
    if (*mem < 0 || *mem > t->npar) member_out_of_range(abkm09, *mem);
    t->pdfmem = *mem;
}

void abkm09evolve(double* x, double* Q, double* f) {
    const SplineTable& t = current_table("abkm09evolve");
    const double q2 = *Q * *Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (*x < x_low || *x > 1.0) warn_x(*x);
    if (std::isnan(*x) || std::isnan(q2)) {
        fill_nan(f);
        return;
    }
    const double xc = std::fmin(std::fmax(*x, x_low), 1.0);
    const XPlace at = locate_x(xc);
    const int m = t.pdfmem;

    double r[densities];
    if (q2 >= q2_low) {
        const double q2c = std::fmin(q2, q2_high);
        const SWeights w = weights_at(place_in_s((s_of(q2c) - s_origin) / t.dels));
        double v0[densities] = {}, v1[densities], v2[densities];
        if (!w.linear) row_values(t.row(m, at.ix, w.is - 1), at.dx, v0);
        row_values(t.row(m, at.ix, w.is), at.dx, v1);
        row_values(t.row(m, at.ix, w.is + 1), at.dx, v2);
        for (int k = 0; k < densities; ++k) r[k] = in_s(w, v0[k], v1[k], v2[k]);
    } else {
        // F at Q^2 = 1.1, 1.0, 0.9, all between the first two nodes
        double v1[densities], v2[densities];
        row_values(t.row(m, at.ix, 1), at.dx, v1);
        row_values(t.row(m, at.ix, 2), at.dx, v2);
        const SWeights& w11 = t.below_one[0];
        const SWeights& w10 = t.below_one[1];
        const SWeights& w09 = t.below_one[2];
        const double q4 = q2 * q2;
        const double q6 = q2 * q4;
        for (int k = 0; k < densities; ++k) {
            const double f11 = in_s(w11, 0.0, v1[k], v2[k]);
            const double f10 = in_s(w10, 0.0, v1[k], v2[k]);
            const double f09 = in_s(w09, 0.0, v1[k], v2[k]);
            const double d1 = (f11 - f09) * 0.5 / tenth_single;
            const double d2 = (f11 + f09 - 2.0 * f10) / hundredth_single;
            const double c3 = (2.0 * f10 - 2.0 * d1 + d2) / 2.0;
            const double c2 = d2 / 2.0 - 3.0 * c3;
            const double c1 = d1 - 2.0 * c2 - 3.0 * c3;
            r[k] = c1 * q2 + c2 * q4 + c3 * q6;
        }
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

void abkm09alfa(double* alfas, double* Q) {
    const SplineTable& t = current_table("abkm09alfa");
    const double q2 = *Q * *Q;
    if (q2 < q2_low || q2 > q2_high) warn_q2(q2);
    if (std::isnan(q2)) {
        *alfas = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    static const double s_low = s_single_of(q2_low), s_high = s_single_of(q2_high);
    const double s = q2 < q2_low ? s_low : q2 > q2_high ? s_high : s_single_of(q2);
    const SWeights w = weights_at(place_in_s((s - s_single_origin) / t.dels));
    const int m = t.pdfmem;
    *alfas = in_s(w, w.linear ? 0.0 : t.alpha(m, w.is - 1), t.alpha(m, w.is), t.alpha(m, w.is + 1));
}

}  // extern "C"

namespace kelvor::core {

namespace {
void abkm09_init(std::int32_t*) { abkm09init(); }
void abkm09_evolve(double* x, double* Q, double* f, double*) { abkm09evolve(x, Q, f); }
double abkm09_alfa(double* Q) {
    double alfas = 0.0;
    abkm09alfa(&alfas, Q);
    return alfas;
}
std::shared_ptr<void> abkm09_set_aside(std::int32_t nset) { return stores.set_aside(nset); }
void abkm09_put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    stores.put_back(nset, std::move(kept));
}
}  // namespace

extern const Backend abkm09_backend{.key = "abkm09",
                                    .read = abkm09read,
                                    .init = abkm09_init,
                                    .pdf = abkm09pdf,
                                    .evolve = abkm09_evolve,
                                    .alfa = abkm09_alfa,
                                    .set_aside = abkm09_set_aside,
                                    .put_back = abkm09_put_back};

}  // namespace kelvor::core
