// MRST family: ns per evolve call of each backend at random points inside its
// lattice, beside GSL's 2-D bicubic evaluating the same densities on the same
// lattices at the same points (when built with mrst_bench.cmake); load time
// and MB/s of a 31-member set of each family, also with every member's cells
// asked for up front; the memory one loaded slot holds; a member's first
// selection.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mrst.h"
#include "mrst/mrst.hpp"
#include "mrst/mrst2006.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace m6 = kelvor::mrst2006;
namespace g = kelvor::mrst::grid;

namespace kb = kelvor::bench;
using kb::Point;

// A 31-member set of the family, written once into the run's set directory.
const std::string& set_path(const std::string& family) {
    static std::vector<std::pair<std::string, std::string>> written;
    for (const auto& [f, p] : written)
        if (f == family) return p;
    written.emplace_back(family, kb::write_set(family, family + ".QXgrid", "bench-" + family, 30));
    return written.back().second;
}

// The set in slot nset, as the family's cells (nullptr: none).
template <class Fn>
auto with_store(const std::string& family, int nset, Fn&& fn) {
    if (family == "mrst2006") return fn(m6::slot_store(nset));
    if (family == "mrst") return fn(g::mrst_store(nset));
    return fn(g::mrstqed_store(nset));
}

// The coefficient bytes of every member, computed or not.
std::size_t store_bytes(const std::string& family, int nset) {
    return with_store(family, nset, [](const auto* s) { return s ? s->bytes() : std::size_t{0}; });
}
std::size_t line_bytes(const std::string& family, int nset) {
    return with_store(family, nset, [](const auto* s) { return s ? s->lines.bytes() : std::size_t{0}; });
}
void prepare_all(const std::string& family, int nset) {
    with_store(family, nset, [](const auto* s) {
        s->prepare_all();
        return 0;
    });
}

// The resident memory a first load into an empty slot adds (member 0
// selected, so its cells are computed), and the coefficient bytes of every
// member of the slot's set.
struct FirstLoad {
    double resident = 0, coefficients = 0, before = 0;
};
FirstLoad first_load(int nset, const std::string& family) {
    set_path(family);  // written before measuring
    FirstLoad r;
    r.before = double(store_bytes(family, nset));
    r.resident = double(kb::resident_growth_of_load(nset, set_path(family)));
    r.coefficients = double(store_bytes(family, nset));
    return r;
}

// Slot 1 MRST2006, slot 2 MRST, slot 3 MRST QED, each at member 0, loaded into
// empty slots with their memory measured; makes slot nset the current one.
struct Loads {
    FirstLoad mrst2006, mrst, mrstqed;
};
const Loads& ensure_loaded(int nset = 1) {
    static const Loads loads = [] {
        Loads l;
        l.mrst2006 = first_load(1, "mrst2006");
        l.mrst = first_load(2, "mrst");
        l.mrstqed = first_load(3, "mrstqed");
        return l;
    }();
    kb::make_current(nset);
    return loads;
}

// What one loaded slot holds (member 0's cells computed) against the
// coefficient bytes of all its members; an unloaded slot holds nothing.
void BM_memory_of_a_loaded_slot(benchmark::State& state) {
    const Loads& l = ensure_loaded();
    for (auto _ : state) benchmark::DoNotOptimize(l);
    const std::pair<const char*, const FirstLoad*> each[] = {
        {"mrst2006", &l.mrst2006}, {"mrst", &l.mrst}, {"mrstqed", &l.mrstqed}};
    for (const auto& [name, r] : each) {
        state.counters[std::string(name) + "_coefficient_MB"] = r->coefficients / 1e6;
        state.counters[std::string(name) + "_resident_MB"] = r->resident / 1e6;
        state.counters[std::string(name) + "_resident_ratio"] = r->resident / r->coefficients;
        state.counters[std::string(name) + "_unloaded_bytes"] = r->before;
    }
}
BENCHMARK(BM_memory_of_a_loaded_slot)->Iterations(1);

// Random points even in log x and log Q^2 inside a lattice.
const std::vector<Point>& points_2006() {
    static const auto p = kb::random_points(1e-6, 1.0, 1.0, std::sqrt(1e9));
    return p;
}
const std::vector<Point>& points_49() {
    static const auto p = kb::random_points(1e-5, 1.0, std::sqrt(1.25), std::sqrt(1e7));
    return p;
}

void BM_mrst2006evolve(benchmark::State& state) {
    ensure_loaded(1);
    kb::evolve_over<mrst2006evolve>(state, points_2006());
}

void BM_mrstevolve(benchmark::State& state) {
    ensure_loaded(2);
    kb::evolve_over<mrstevolve>(state, points_49());
}

void BM_mrstqedevolve(benchmark::State& state) {
    ensure_loaded(3);
    double f[13], photon;
    kb::over_points(state, points_49(), [&](Point& pt) {
        mrstqedevolve(&pt.x, &pt.Q, f, &photon);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(photon);
    });
}

#ifdef KELVOR_BENCH_WITH_GSL
// GSL bicubic splines over one lattice, one per density, sharing accelerators.
struct GslLattice {
    std::vector<gsl_spline2d*> splines;
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    GslLattice(const std::vector<double>& lx, const std::vector<double>& lq, int densities,
               double (*value)(int density, double lx, double lq)) {
        std::vector<double> z(lx.size() * lq.size());
        for (int d = 0; d < densities; ++d) {
            for (std::size_t j = 0; j < lq.size(); ++j)
                for (std::size_t i = 0; i < lx.size(); ++i) z[j * lx.size() + i] = value(d, lx[i], lq[j]);
            gsl_spline2d* s = gsl_spline2d_alloc(gsl_interp2d_bicubic, lx.size(), lq.size());
            gsl_spline2d_init(s, lx.data(), lq.data(), z.data(), lx.size(), lq.size());
            splines.push_back(s);
        }
    }
    ~GslLattice() {
        for (auto* s : splines) gsl_spline2d_free(s);
        gsl_interp_accel_free(xacc);
        gsl_interp_accel_free(yacc);
    }
    void eval(double x, double y, double* out) const {
        for (std::size_t d = 0; d < splines.size(); ++d) out[d] = gsl_spline2d_eval(splines[d], x, y, xacc, yacc);
    }
};

// Smooth values: they only need to be smooth and distinct per density.
double smooth(int d, double lx, double lq) { return std::exp(0.2 * lx) * (1.0 + 0.05 * lq) * (1.0 + 0.01 * d); }

template <std::size_t N>
std::vector<double> axis(const std::array<double, N>& a) {
    return {a.begin(), a.end()};
}

// MRST2006: seven densities on the main lattice, charm and bottom on their
// sub-lattices above their thresholds, in log10 x and log10 Q^2.
void BM_gsl_bicubic_mrst2006(benchmark::State& state) {
    gsl_set_error_handler_off();
    const auto& a = m6::axes();
    const GslLattice main(axis(a.xxl), axis(a.qql), 7, smooth), charm(axis(a.xxl), axis(a.qqlc), 1, smooth),
        bottom(axis(a.xxl), axis(a.qqlb), 1, smooth);
    double out[9];
    kb::over_points(state, points_2006(), [&](const Point& pt) {
        const double q2 = pt.Q * pt.Q, x = std::log10(pt.x), y = std::log10(q2);
        main.eval(x, y, out);
        if (q2 >= m6::mc2) charm.eval(x, y, out + 7);
        if (q2 >= m6::mb2) bottom.eval(x, y, out + 8);
        benchmark::DoNotOptimize(out);
    });
}

// MRST (six densities) and MRST QED (seven) on the main lattice, charm and
// bottom above their start values, in ln x and ln Q^2.
void gsl_49(benchmark::State& state, int densities) {
    gsl_set_error_handler_off();
    const auto& a = g::axes();
    const GslLattice main(axis(a.xxl), axis(a.qql), densities, smooth), charm(axis(a.xxl), axis(a.qqlc), 1, smooth),
        bottom(axis(a.xxl), axis(a.qqlb), 1, smooth);
    double out[9];
    kb::over_points(state, points_49(), [&](const Point& pt) {
        const double q2 = pt.Q * pt.Q, x = std::log(pt.x), y = std::log(q2);
        main.eval(x, y, out);
        if (q2 > g::emc2) charm.eval(x, y, out + 7);
        if (q2 > g::emb2) bottom.eval(x, y, out + 8);
        benchmark::DoNotOptimize(out);
    });
}
void BM_gsl_bicubic_mrst(benchmark::State& state) { gsl_49(state, 6); }
void BM_gsl_bicubic_mrstqed(benchmark::State& state) { gsl_49(state, 7); }
BENCHMARK(BM_gsl_bicubic_mrst2006);
BENCHMARK(BM_gsl_bicubic_mrst);
BENCHMARK(BM_gsl_bicubic_mrstqed);
#endif

// Loading the 31-member set into slot 2 (time and MB/s wall-clock; member 0's
// cells are computed by the load's selection).
void load_bench(benchmark::State& state, const std::string& family) {
    ensure_loaded();
    kb::load_over(state, 2, set_path(family));
    state.counters["coefficient_MB"] = double(store_bytes(family, 2)) / 1e6;
    state.counters["lines_MB"] = double(line_bytes(family, 2)) / 1e6;
}
void BM_mrst2006read_31_members(benchmark::State& state) { load_bench(state, "mrst2006"); }
void BM_mrstread_31_members(benchmark::State& state) { load_bench(state, "mrst"); }
void BM_mrstqedread_31_members(benchmark::State& state) { load_bench(state, "mrstqed"); }

// The same load asking for every member's cells up front.
void prepare_all_bench(benchmark::State& state, const std::string& family) {
    ensure_loaded();
    const auto bytes = std::filesystem::file_size(set_path(family));
    for (auto _ : state) {
        kb::load(2, set_path(family));
        prepare_all(family, 2);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void BM_mrst2006read_prepare_all(benchmark::State& state) { prepare_all_bench(state, "mrst2006"); }
void BM_mrstread_prepare_all(benchmark::State& state) { prepare_all_bench(state, "mrst"); }
void BM_mrstqedread_prepare_all(benchmark::State& state) { prepare_all_bench(state, "mrstqed"); }

// A member's first selection (its cells): each iteration selects a member
// the set loaded into slot 2 has not had selected yet; the set is loaded
// again, untimed, when all have been.
void first_selection_bench(benchmark::State& state, const std::string& family) {
    ensure_loaded();
    std::int32_t next = 31;
    for (auto _ : state) {
        if (next > 30) {
            state.PauseTiming();
            kb::load(2, set_path(family));
            next = 1;
            state.ResumeTiming();
        }
        std::int32_t n = 2, member = next++;
        initpdfm(&n, &member);
    }
}
void BM_mrst2006pdf_first_selection(benchmark::State& state) { first_selection_bench(state, "mrst2006"); }
void BM_mrstpdf_first_selection(benchmark::State& state) { first_selection_bench(state, "mrst"); }
void BM_mrstqedpdf_first_selection(benchmark::State& state) { first_selection_bench(state, "mrstqed"); }

}  // namespace

BENCHMARK(BM_mrst2006evolve);
BENCHMARK(BM_mrstevolve);
BENCHMARK(BM_mrstqedevolve);
BENCHMARK(BM_mrst2006read_31_members)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrstread_31_members)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrstqedread_31_members)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrst2006read_prepare_all)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrstread_prepare_all)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrstqedread_prepare_all)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mrst2006pdf_first_selection)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_mrstpdf_first_selection)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_mrstqedpdf_first_selection)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
