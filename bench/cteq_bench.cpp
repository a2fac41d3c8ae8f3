// CTEQ6, CTEQ6.5 and GJR08 backends: ns per evolve call at random points
// inside the tables (through the family's evolve, the slot interface and a
// handle), beside GSL's 2-D bicubic over the same lattice and the
// same eight densities (when built with cteq_bench.cmake); load time and MB/s
// of a full set of each format; resident memory a loaded slot holds, beside
// the bytes of its table.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support.hpp"
#include "cteq/table.hpp"
#include "cteq/gjr08.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "tools/set_writer.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace kb = kelvor::bench;
using kb::Point;

struct BenchSet {
    const char* family;
    const char* name;
    int members;
};
// Full sets of each format: 41 CTEQ6 members, 53 CTEQ6.5 members (the
// writer's lattices: 65 x 16 and 101 x 25 nodes), 27 GJR08 members with
// charm and bottom.
constexpr BenchSet cteq6_set{"cteq6", "CTEQ6BENCH", 40};
constexpr BenchSet cteq65_set{"cteq65", "CTEQ65BENCH", 52};
constexpr BenchSet gjr08_set{"gjr08", "GJR08VFbench", 26};
// A table of a few hundred bytes, to leave a slot holding almost nothing.
constexpr BenchSet tiny_set{"cteq6", "TINY", 0};

const std::string& path_of(const BenchSet& s) {
    static std::vector<std::pair<const BenchSet*, std::string>> written;
    for (const auto& [set, path] : written)
        if (set == &s) return path;
    kelvor::tools::SetOptions options;
    options.name = s.name;
    options.members = s.members;
    if (&s == &tiny_set) options.extra = {{"nxtop", "4"}, {"nttop", "3"}, {"nflmax", "0"}};
    written.emplace_back(&s, kb::write_set(s.family, std::string(s.name) + ".set", options));
    return written.back().second;
}

// The set each slot holds (loads by any benchmark go through here).
const BenchSet* held[4] = {};

void load(int nset, const BenchSet& s) {
    kb::load(nset, path_of(s));
    held[nset] = &s;
}

// The set in the slot, member 7 selected, that slot current.
void prepare(int nset, const BenchSet& s) {
    if (held[nset] != &s) load(nset, s);
    kb::select(nset, 7);
}

// Points even in ln x and ln Q inside the table's ranges.
const std::vector<Point>& cteq_points() {
    static const auto p = kb::random_points(1e-5, 0.95, 1.5, 5e4);
    return p;
}
const std::vector<Point>& gjr_points() {
    static const auto p = kb::random_points(1e-8, 0.95, 1.0, 3000.0);
    return p;
}

void BM_cteq6evolve(benchmark::State& state) {
    prepare(1, cteq6_set);
    kb::evolve_over<cteq6evolve>(state, cteq_points());
}
void BM_cteq65evolve(benchmark::State& state) {
    prepare(2, cteq65_set);
    kb::evolve_over<cteq65evolve>(state, cteq_points());
}
void BM_gjrevolve(benchmark::State& state) {
    prepare(3, gjr08_set);
    kb::evolve_over<gjrevolve>(state, gjr_points());
}
// The same through the public slot interface (slot lookup and dispatch added).
void BM_evolvepdfm_cteq6(benchmark::State& state) {
    prepare(1, cteq6_set);
    kb::evolvepdfm_over(state, 1, cteq_points());
}
// The same sets through a handle (kelvor/set.h), member 7.
void xfx_over(benchmark::State& state, const BenchSet& s, const std::vector<Point>& points) {
    kelvor_set* set = kelvor_open(path_of(s).c_str());
    if (set == nullptr) {
        state.SkipWithError(kelvor_error());
        return;
    }
    double f[13];
    kb::over_points(state, points, [&](const Point& p) {
        kelvor_xfx(set, 7, p.x, p.Q, f);
        benchmark::DoNotOptimize(f);
    });
    kelvor_close(set);
}
void BM_xfx_handle_cteq6(benchmark::State& state) { xfx_over(state, cteq6_set, cteq_points()); }
void BM_xfx_handle_cteq65(benchmark::State& state) { xfx_over(state, cteq65_set, cteq_points()); }
void BM_xfx_handle_gjr08(benchmark::State& state) { xfx_over(state, gjr08_set, gjr_points()); }
BENCHMARK(BM_cteq6evolve);
BENCHMARK(BM_cteq65evolve);
BENCHMARK(BM_gjrevolve);
BENCHMARK(BM_evolvepdfm_cteq6);
BENCHMARK(BM_xfx_handle_cteq6);
BENCHMARK(BM_xfx_handle_cteq65);
BENCHMARK(BM_xfx_handle_gjr08);

#ifdef KELVOR_BENCH_WITH_GSL
// Eight bicubic splines over one lattice, sharing the accelerators.
struct Splines {
    std::vector<gsl_spline2d*> s;
    gsl_interp_accel* xa = gsl_interp_accel_alloc();
    gsl_interp_accel* ya = gsl_interp_accel_alloc();
    Splines(const std::vector<double>& xs, const std::vector<double>& ys,
            const std::vector<std::vector<double>>& z) {
        for (const auto& each : z) {
            s.push_back(gsl_spline2d_alloc(gsl_interp2d_bicubic, xs.size(), ys.size()));
            gsl_spline2d_init(s.back(), xs.data(), ys.data(), each.data(), xs.size(), ys.size());
        }
    }
    ~Splines() {
        for (auto* each : s) gsl_spline2d_free(each);
        gsl_interp_accel_free(xa);
        gsl_interp_accel_free(ya);
    }
};

// GSL over a CTEQ table of the slot: the lattice in (x^0.3, t) from node 1
// on, the eight columns cteq6evolve and cteq65evolve read.
void gsl_over_cteq(benchmark::State& state, const kelvor::cteq::Table& t) {
    const int nx = t.nxtop, nt = t.nttop + 1;
    std::vector<double> xs(t.xvpow.begin() + 1, t.xvpow.end()), ts = t.tnode;
    std::vector<std::vector<double>> z;
    for (int k : {1, 2, -1, -2, -3, -4, -5, 0}) {
        std::vector<double> col(static_cast<std::size_t>(nx * nt));
        for (int it = 0; it < nt; ++it)
            for (int ix = 1; ix <= nx; ++ix)
                col[static_cast<std::size_t>(it * nx + ix - 1)] =
                    t.member(7)[(static_cast<std::size_t>(it) * (t.nxtop + 1) + static_cast<std::size_t>(ix)) * t.columns +
                                static_cast<std::size_t>(k + t.nflmax)];
        z.push_back(std::move(col));
    }
    Splines sp(xs, ts, z);
    const double lambda = t.lambda;
    double out[8];
    kb::over_points(state, cteq_points(), [&](const Point& pt) {
        const double s = std::pow(pt.x, 0.3), tt = std::log(std::log(pt.Q / lambda));
        for (std::size_t k = 0; k < 8; ++k) out[k] = pt.x * gsl_spline2d_eval(sp.s[k], s, tt, sp.xa, sp.ya);
        benchmark::DoNotOptimize(out);
    });
}
void BM_gsl_bicubic_cteq6_lattice(benchmark::State& state) {
    prepare(1, cteq6_set);
    gsl_over_cteq(state, *kelvor::cteq::cteq6_table(1));
}
void BM_gsl_bicubic_cteq65_lattice(benchmark::State& state) {
    prepare(2, cteq65_set);
    gsl_over_cteq(state, *kelvor::cteq::cteq65_table(2));
}

// GSL over the GJR08 lattice in (x, Q^2), eight densities of the model.
void BM_gsl_bicubic_gjr08_lattice(benchmark::State& state) {
    const auto lattice = kelvor::cteq::gjr08_lattice();
    std::vector<double> xs(lattice.begin(), lattice.begin() + 118), qs(lattice.begin() + 118, lattice.end());
    const kelvor::tools::ReferenceModel model;
    std::vector<std::vector<double>> z;
    for (int flavour : {2, 1, -2, -1, -3, 0, 4, 5}) {
        std::vector<double> col;
        for (double q2 : qs)
            for (double x : xs) col.push_back(model.xf(flavour, x, q2, 7));
        z.push_back(std::move(col));
    }
    Splines sp(xs, qs, z);
    double out[8];
    kb::over_points(state, gjr_points(), [&](const Point& pt) {
        const double q2 = pt.Q * pt.Q;
        for (std::size_t k = 0; k < 8; ++k) out[k] = gsl_spline2d_eval(sp.s[k], pt.x, q2, sp.xa, sp.ya);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_gsl_bicubic_cteq6_lattice);
BENCHMARK(BM_gsl_bicubic_cteq65_lattice);
BENCHMARK(BM_gsl_bicubic_gjr08_lattice);
#endif

// Loads of a set into slot 2 again and again. The first load of each format
// into slot 3, which held a tiny set, shows the resident memory the slot
// holds, beside the bytes of its table.
template <const BenchSet& S>
void BM_load(benchmark::State& state) {
    static long growth = -1;
    static double table_bytes = 0;
    if (growth < 0) {
        load(3, tiny_set);
        load(2, S);  // the reader's and the allocator's buffers warm
        growth = kb::resident_growth_of_load(3, path_of(S));
        held[3] = &S;
        if (S.family == std::string("cteq6")) table_bytes = double(kelvor::cteq::cteq6_table(3)->bytes());
        else if (S.family == std::string("cteq65")) table_bytes = double(kelvor::cteq::cteq65_table(3)->bytes());
        else table_bytes = double(kelvor::cteq::gjr08_table_bytes(3));
    }
    kb::load_over(state, 2, path_of(S));
    held[2] = &S;
    state.counters["table_MB"] = table_bytes / 1e6;
    state.counters["resident_MB_first_load"] = double(growth) / 1e6;
    state.counters["resident_over_table"] = double(growth) / table_bytes;
}

BENCHMARK(BM_load<cteq6_set>)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_load<cteq65_set>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_load<gjr08_set>)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
