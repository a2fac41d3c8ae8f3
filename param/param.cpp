// Parametrised backend (.QXpdf sets): no lattice and no evolution. Each member
// holds, for each of the thirteen flavours, two terms of one closed form
//
//   x f = sum over terms of  N h(Q) x^a(s) (1 - x)^b(s) exp(c(s) + d(s) sqrt(x) + e(s) x)
//
// in x and the evolution variable s = ln( ln(Q^2/Lambda^2) / ln(Q0^2/Lambda^2) ),
// each of a..e a quadratic in s, h(Q) = ln(Q^2/m^2) above a threshold mass m
// (0 below it; 1 for m = 0). Below the freezing scale the densities are those
// at it. alpha_s is the core's running from the header's reference value.
// docs/param.md gives the section format.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "core/alphas.hpp"
#include "core/backend.hpp"
#include "core/header_values.hpp"
#include "frame/adapters.hpp"
#include "frame/message.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/param.h"

namespace {

constexpr int flavours = 13;
constexpr int terms_per_flavour = 2;
constexpr int functions = 5;       // a, b, c, d, e
constexpr int powers = 3;          // 1, s, s^2
constexpr int term_items = 2 + functions * powers;
constexpr int max_member = 10000;  // highest member number a set may declare
constexpr int slot_count = 3;

// One term as evaluated: N, ln m^2 (for h), whether it has a threshold, and
// the coefficients of a..e in powers of s.
struct Term {
    double norm;
    double log_mass2;
    double has_threshold;  // 1.0 or 0.0: keeps the struct a run of doubles
    double coefficient[functions][powers];
};
constexpr std::size_t member_terms = std::size_t{flavours} * terms_per_flavour;

// One set, as read, with the alpha_s running its header gives.
struct ParamSet : kelvor::core::SetData {
    double lambda = 0.0, q0 = 0.0, qfreeze = 0.0;
    double log_lambda2 = 0.0;  // ln Lambda^2
    double t0 = 0.0;           // ln(Q0^2 / Lambda^2)
    kelvor::frame::PageArray<Term> terms;  // [member][flavour -6..6][term]
    std::optional<kelvor::core::Running> running;  // none: alpha_s is NaN
};

kelvor::frame::SlotStores<const ParamSet> stores;

[[noreturn]] void fatal(const std::string& what) {
    kelvor::frame::write_diagnostic(what);
    kelvor::frame::stop();
}

[[noreturn]] void bad_value(const kelvor::frame::Reader& in, int line, const std::string& what) {
    fatal("paramread: " + in.path() + ":" + std::to_string(line) + ": " + what);
}

std::size_t slot_index(std::int32_t nset, const char* caller) {
    if (nset < 1 || nset > slot_count)
        fatal(std::string(caller) + ": slot " + std::to_string(nset) + " is outside 1..3");
    return static_cast<std::size_t>(nset - 1);
}

void read_scales(kelvor::frame::Reader& in, ParamSet& set) {
    const int line = in.line();
    in.free_items(set.lambda, set.q0, set.qfreeze);
    if (!(std::isfinite(set.lambda) && set.lambda > 0.0))
        bad_value(in, line, "Lambda = " + kelvor::frame::free_real(set.lambda) +
                                " must be positive and finite");
    if (!(std::isfinite(set.q0) && set.q0 > set.lambda))
        bad_value(in, line, "the origin Q0 of the evolution variable must be finite and above Lambda");
    if (!(std::isfinite(set.qfreeze) && set.qfreeze > set.lambda))
        bad_value(in, line, "the freezing scale must be finite and above Lambda");
    set.log_lambda2 = std::log(set.lambda * set.lambda);
    set.t0 = std::log(set.q0 * set.q0) - set.log_lambda2;
}

void read_member(kelvor::frame::Reader& in, int m, ParamSet& set) {
    const int label_line = in.line();
    std::int32_t label = -1;
    in.free_items(label);
    if (label != m)
        bad_value(in, label_line, "expected the label of member " + std::to_string(m) +
                                      ", found " + std::to_string(label));
    Term* out = set.terms.grow(member_terms);
    double items[term_items];
    for (std::size_t t = 0; t < member_terms; ++t) {
        const int line = in.line();
        kelvor::frame::FreeItem list[term_items];
        for (int i = 0; i < term_items; ++i) list[i] = kelvor::frame::item(items[i]);
        in.free(list);
        for (double v : items)
            if (!std::isfinite(v)) bad_value(in, line, "a term's values must be finite");
        const double mass = items[1];
        if (mass < 0.0) bad_value(in, line, "a threshold mass must not be negative");
        Term& term = out[t];
        term.norm = items[0];
        term.has_threshold = mass > 0.0 ? 1.0 : 0.0;
        term.log_mass2 = mass > 0.0 ? std::log(mass * mass) : 0.0;
        for (int f = 0; f < functions; ++f)
            for (int p = 0; p < powers; ++p) term.coefficient[f][p] = items[2 + f * powers + p];
    }
}

double quadratic(const double (&c)[powers], double s) { return c[0] + s * (c[1] + s * c[2]); }

// x*f of member imem at (x, Q) into f[0..12].
void evaluate(const ParamSet& set, std::int32_t imem, double xv, double qv, double* f) {
    // A momentum fraction lies in (0, 1]; a scale is not negative, NaN or infinite.
    if (!(xv > 0.0 && xv <= 1.0) || !(qv >= 0.0 && qv < std::numeric_limits<double>::infinity())) {
        for (int k = 0; k < flavours; ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double q = qv < set.qfreeze ? set.qfreeze : qv;
    const double log_q2 = std::log(q * q);
    const double s = std::log((log_q2 - set.log_lambda2) / set.t0);
    const double log_x = std::log(xv);
    const double log_1mx = std::log1p(-xv);  // -inf at x = 1
    const double sqrt_x = std::sqrt(xv);

    const Term* term = &set.terms[static_cast<std::size_t>(imem) * member_terms];
    for (int k = 0; k < flavours; ++k) {
        double sum = 0.0;
        for (int t = 0; t < terms_per_flavour; ++t, ++term) {
            if (term->norm == 0.0) continue;
            double h = 1.0;
            if (term->has_threshold != 0.0) {
                if (!(log_q2 > term->log_mass2)) continue;  // at or below the threshold: 0
                h = log_q2 - term->log_mass2;
            }
            const double a = quadratic(term->coefficient[0], s);
            const double b = quadratic(term->coefficient[1], s);
            const double c = quadratic(term->coefficient[2], s);
            const double d = quadratic(term->coefficient[3], s);
            const double e = quadratic(term->coefficient[4], s);
            // (1 - x)^0 is 1 at x = 1 as well
            const double large_x = b == 0.0 ? 0.0 : b * log_1mx;
            sum += term->norm * h * std::exp(a * log_x + large_x + c + d * sqrt_x + e * xv);
        }
        f[k] = sum;
    }
}

// alpha_s at Q as alphamrs runs it for the set's slot, all six flavours
// allowed.
double alphas_at(const ParamSet& set, double Q) {
    if (!set.running) return std::numeric_limits<double>::quiet_NaN();
    return kelvor::core::run_alphas(*set.running, Q).alphas;
}

// Reads the section into a new set: the counts, the scales, then members
// 0..nmem.
std::shared_ptr<const kelvor::core::SetData> param_open(const kelvor::core::SetSource& source) {
    kelvor::frame::Reader& in = source.reader;
    const int count_line = in.line();
    std::int32_t nmem = 0, ndef = 0;
    in.free_items(nmem, ndef);
    if (nmem < 0 || nmem > max_member)
        bad_value(in, count_line, "nmem = " + std::to_string(nmem) +
                                      ", but a parametrised set holds members 0.." +
                                      std::to_string(max_member));

    auto stored = std::make_shared<ParamSet>();
    ParamSet& set = *stored;
    set.nmem = nmem;
    set.ndef = ndef;
    set.running = kelvor::core::header_running(source.header, 6);
    read_scales(in, set);
    for (int m = 0; m <= nmem; ++m) {
        if (in.at_end())
            bad_value(in, in.line(), "nmem = " + std::to_string(nmem) + ", but the section ends after " +
                                         std::to_string(m) + " members");
        read_member(in, m, set);
    }
    return stored;
}

// The set becomes slot nset's: its store and NAME's counts as read.
void param_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> data) {
    kelvor::frame::attach_set<ParamSet>(stores, nset, std::move(data), "paramread");
}

void param_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q, double* f,
               double*) {
    evaluate(static_cast<const ParamSet&>(set), member, x, Q, f);
}

double param_alphas(const kelvor::core::SetData& set, std::int32_t, double Q) {
    return alphas_at(static_cast<const ParamSet&>(set), Q);
}

// The current slot's set holding member imem, or a stop naming them.
const ParamSet& held_set(std::int32_t iset, std::int32_t imem, const char* caller) {
    const ParamSet* held = stores.get(static_cast<std::int32_t>(slot_index(iset, caller) + 1));
    if (held == nullptr || imem < 0 || imem > held->nmem)
        fatal(std::string(caller) + ": slot " + std::to_string(iset) +
              " holds no parametrised member " + std::to_string(imem));
    return *held;
}

}  // namespace

extern "C" {

void paramread(std::int32_t* nset) {
    slot_index(*nset, "paramread");
    param_attach(*nset, param_open(kelvor::core::slot_source(*nset)));
}

void paraminit() {}

void parampdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    setnmem(&iset, mem);
}

void paramevolve(double* x, double* Q, double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    evaluate(held_set(iset, imem, "paramevolve"), imem, *x, *Q, f);
}

void paramalfa(double* alfas, double* Q) {
    std::int32_t iset = 0;
    getnset(&iset);
    const ParamSet* held = stores.get(static_cast<std::int32_t>(slot_index(iset, "paramalfa") + 1));
    if (held == nullptr) fatal("paramalfa: slot " + std::to_string(iset) + " holds no parametrised set");
    *alfas = alphas_at(*held, *Q);
}

}  // extern "C"

namespace kelvor::core {

extern const Backend param_backend{.key = "param",
                                   .read = paramread,
                                   .init = frame::init_of<paraminit>,
                                   .pdf = parampdf,
                                   .evolve = frame::evolve_of<paramevolve>,
                                   .alfa = frame::alfa_of<paramalfa>,
                                   .set_aside = frame::set_aside_of<stores>,
                                   .put_back = frame::put_back_of<stores>,
                                   .open = param_open,
                                   .attach = param_attach,
                                   .xfx = param_xfx,
                                   .alphas = param_alphas};

}  // namespace kelvor::core
