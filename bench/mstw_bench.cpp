// MSTW backend: ns per evolve call at random points inside the lattice, in
// one cell and below Q^2 = 1, beside GSL's 2-D bicubic over the same 12 combinations (when
// built with mstw_bench.cmake); load time and MB/s of a 41-member set, with
// its resident memory once member 0 is evaluated, and with every member's
// cells asked for up front; the cost of a member's first selection.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/mstw.h"
#include "kelvor/set.h"
#include "mstw/q2_nodes.hpp"
#include "mstw/storage.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace m = kelvor::mstw;

constexpr int members = 40;  // nmem: a 41-member set

namespace kb = kelvor::bench;
using kb::Point;

// The 41-member set, written once into the run's set directory.
const std::string& set_path() {
    static const std::string path = kb::write_set("mstw", "bench41.QXgrid", "bench41", members);
    return path;
}

// Slot 1 holds the set, current, member 0.
void ensure_loaded() {
    static const bool loaded = [] {
        kb::load(1, set_path());
        double x = 0.1, Q = 10, f[13], photon;
        std::int32_t n = 1;
        evolvepdfphotonm(&n, &x, &Q, f, &photon);  // makes slot 1 current
        return true;
    }();
    (void)loaded;
}

// Random points even in log10 x over [-6, 0] and log10 Q^2 over [lq_lo, lq_hi].
std::vector<Point> points(double lq_lo, double lq_hi) {
    return kb::random_points(1e-6, 1.0, std::pow(10.0, lq_lo / 2), std::pow(10.0, lq_hi / 2));
}

void evolve_at(benchmark::State& state, const std::vector<Point>& p) {
    ensure_loaded();
    double f[13], photon;
    kb::over_points(state, p, [&](Point& pt) {
        mstwevolve(&pt.x, &pt.Q, f, &photon);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(photon);
    });
}

void BM_mstwevolve_inside(benchmark::State& state) { evolve_at(state, points(0.0, 9.0)); }
// Random points in one cell (x in [0.01, 0.0105], Q in [10, 10.5]): its
// coefficients stay in the first-level cache, what is left is the arithmetic
// and its latency.
void BM_mstwevolve_one_cell(benchmark::State& state) {
    evolve_at(state, kb::random_points(0.01, 0.0105, 10.0, 10.5));
}
void BM_mstwevolve_below_q2_1(benchmark::State& state) { evolve_at(state, points(-2.0, 0.0)); }

// The same through the public slot interface (slot lookup and dispatch added).
void BM_evolvepdfphotonm_inside(benchmark::State& state) {
    ensure_loaded();
    const auto p = points(0.0, 9.0);
    double f[13], photon;
    std::int32_t n = 1;
    kb::over_points(state, p, [&](Point& pt) {
        evolvepdfphotonm(&n, &pt.x, &pt.Q, f, &photon);
        benchmark::DoNotOptimize(f);
    });
}

#ifdef KELVOR_BENCH_WITH_GSL
// GSL's bicubic over the member's lattice in (log10 x, log10 Q^2), one spline
// per combination sharing the accelerators, at the same points.
void BM_gsl_bicubic_12_inside(benchmark::State& state) {
    const kelvor::tools::ReferenceModel model;
    m::Q2Nodes nodes;
    m::place_threshold_nodes(model.charm_mass, model.bottom_mass, nodes);
    std::vector<double> lx(m::nx), lq(m::nq);
    for (int n = 0; n < m::nx; ++n) lx[n] = std::log10(m::xx[n]);
    for (int q = 0; q < m::nq; ++q) lq[q] = std::log10(nodes.qq[q]);
    std::array<gsl_spline2d*, m::np> splines;
    std::vector<double> z(m::nx * m::nq);
    for (int ip = 0; ip < m::np; ++ip) {
        for (int n = 0; n < m::nx; ++n)
            for (int q = 0; q < m::nq; ++q) {
                const int flavour = ip < 6 ? ip : 1;  // values only need to be smooth
                z[q * m::nx + n] = model.xf(flavour, m::xx[n], nodes.qq[q]) * (1 + 0.01 * ip);
            }
        splines[ip] = gsl_spline2d_alloc(gsl_interp2d_bicubic, m::nx, m::nq);
        gsl_spline2d_init(splines[ip], lx.data(), lq.data(), z.data(), m::nx, m::nq);
    }
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();
    const auto p = points(0.0, 9.0);
    double out[m::np];
    kb::over_points(state, p, [&](const Point& pt) {
        const double x = std::log10(pt.x), y = std::log10(pt.Q * pt.Q);
        for (int ip = 0; ip < m::np; ++ip) out[ip] = gsl_spline2d_eval(splines[ip], x, y, xacc, yacc);
        benchmark::DoNotOptimize(out);
    });
    for (auto* s : splines) gsl_spline2d_free(s);
    gsl_interp_accel_free(xacc);
    gsl_interp_accel_free(yacc);
}
BENCHMARK(BM_gsl_bicubic_12_inside);
#endif

// Loading the 41-member set into slot 2 (member 0 selected, so its cells are
// computed). Counters: the resident growth of a first load into an empty slot
// with member 0 then evaluated, the same for a set opened through a handle,
// and the set's grid as kept. The time and MB/s are wall-clock, the CPU time
// that of the whole process.
void BM_mstwread_41_members(benchmark::State& state) {
    static const long resident_growth = [] {
        const long before = kb::resident_bytes();
        kb::load(3, set_path());
        double x = 0.1, Q = 10, f[13], photon;
        std::int32_t n = 3;
        evolvepdfphotonm(&n, &x, &Q, f, &photon);
        return kb::resident_bytes() - before;
    }();
    static const long handle_growth = [] {
        const long before = kb::resident_bytes();
        kelvor_set* set = kelvor_open(set_path().c_str());
        double f[13];
        if (set == nullptr || kelvor_xfx(set, 0, 0.1, 10.0, f) != 0) std::abort();
        const long growth = kb::resident_bytes() - before;
        kelvor_close(set);
        return growth;
    }();
    kb::load_over(state, 2, set_path());
    state.counters["grid_MB"] = double(m::slot_store(2)->grid.bytes()) / 1e6;
    state.counters["resident_MB_load_member0"] = double(resident_growth) / 1e6;
    state.counters["resident_MB_handle_member0"] = double(handle_growth) / 1e6;
}

// The same load asking for every member's cells up front (an uncertainty loop
// over all members): the memory and time of a load that computes them all.
void BM_mstwread_41_members_prepare_all(benchmark::State& state) {
    static const long resident_growth = [] {
        const long before = kb::resident_bytes();
        kb::load(1, set_path());
        m::prepare_all_members(*m::slot_store(1));
        return kb::resident_bytes() - before;
    }();
    const auto bytes = std::filesystem::file_size(set_path());
    for (auto _ : state) {
        kb::load(2, set_path());
        m::prepare_all_members(*m::slot_store(2));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["resident_MB_first_load"] = double(resident_growth) / 1e6;
    state.counters["target_MB"] = 12.0 * 41 * 63 * 47 * 16 * 8 / 1e6;
    kb::load(1, set_path());  // slot 1 as the evolve benchmarks hold it
}

// A member's first selection: its cells and alpha_s preparation. Each
// iteration selects a member the loaded set has not had selected yet; the set
// is loaded again, untimed, when all have been.
void BM_mstwpdf_first_selection(benchmark::State& state) {
    std::int32_t next = members + 1;
    for (auto _ : state) {
        if (next > members) {
            state.PauseTiming();
            kb::load(2, set_path());
            next = 1;
            state.ResumeTiming();
        }
        std::int32_t n = 2, member = next++;
        initpdfm(&n, &member);
    }
}

// Selecting a member whose cells and preparation were made before.
void BM_mstwpdf_selection_again(benchmark::State& state) {
    kb::load(2, set_path());
    std::int32_t n = 2, member = 3;
    initpdfm(&n, &member);
    for (auto _ : state) initpdfm(&n, &member);
}

}  // namespace

BENCHMARK(BM_mstwevolve_inside);
BENCHMARK(BM_mstwevolve_one_cell);
BENCHMARK(BM_mstwevolve_below_q2_1);
BENCHMARK(BM_evolvepdfphotonm_inside);
BENCHMARK(BM_mstwread_41_members)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_mstwread_41_members_prepare_all)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_mstwpdf_first_selection)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_mstwpdf_selection_again)->Unit(benchmark::kMicrosecond);
