// Every family in one run, one benchmark a family: ns per evolvepdfm call at
// random points inside its lattice, ns per point of one kelvor_evolve_points
// call over the same points, and GSL's 2-D bicubic (gsl_spline2d, shared
// accelerators) over a lattice of the family's size with as many densities
// as it interpolates, at the same points. The three are timed pass by pass in
// one loop, so a change of the machine's load falls on all alike.
//
// Counters: ns (a single call), batch_ns (a point of the batch),
// single/batch, gsl_ns (the GSL evaluation of a point) and gsl/ns, the
// times GSL takes longer than a single call.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

#ifdef KELVOR_BENCH_WITH_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp2d.h>
#include <gsl/gsl_spline2d.h>
#endif

namespace {

namespace kb = kelvor::bench;

// A family's key and its lattice: x nodes, Q^2 nodes, densities interpolated.
struct Family {
    const char* key;
    int nx, nq, densities;
};
constexpr std::array<Family, 14> families = {{{"mstw", 64, 48, 12},
                                              {"mrst2006", 64, 48, 9},
                                              {"mrst", 49, 37, 8},
                                              {"mrstqed", 49, 37, 9},
                                              {"cteq6", 65, 16, 8},
                                              {"cteq65", 101, 25, 8},
                                              {"gjr08", 118, 99, 8},
                                              {"nnpdf10", 100, 50, 13},
                                              {"nnpdf20", 100, 50, 13},
                                              {"abkm09", 99, 20, 9},
                                              {"a02m", 99, 20, 9},
                                              {"hkn", 117, 33, 7},
                                              {"heragrid", 161, 161, 8},
                                              {"h1", 100, 86, 8}}};

constexpr std::int32_t slot = 1;
constexpr std::size_t point_count = 4096;

struct Points {
    std::vector<double> x, Q;
    double lx0, lx1, lq0, lq1;  // the logarithmic ranges they lie in
};

// The family's set (members 0..2) in slot 1, member 1 selected, and points
// even in ln x and ln Q^2 inside the set's ranges, 5% of each logarithmic
// range away from the edges (x at most 0.95).
Points hold_family(const Family& f) {
    static std::map<std::string, std::string> written;
    std::string& path = written[f.key];
    if (path.empty()) path = kb::write_set(f.key, std::string(f.key) + ".set", std::string("table-") + f.key, 2);
    kb::hold(slot, path, 1);
    std::int32_t n = slot, mem = 1;
    double xmin, xmax, q2min, q2max;
    getxminm(&n, &mem, &xmin);
    getxmaxm(&n, &mem, &xmax);
    getq2minm(&n, &mem, &q2min);
    getq2maxm(&n, &mem, &q2max);
    Points p;
    const double lx0 = std::log(xmin), lx1 = std::log(std::min(xmax, 0.95));
    const double lq0 = std::log(q2min), lq1 = std::log(q2max);
    const double mx = 0.05 * (lx1 - lx0), mq = 0.05 * (lq1 - lq0);
    p.lx0 = lx0 + mx, p.lx1 = lx1 - mx, p.lq0 = lq0 + mq, p.lq1 = lq1 - mq;
    const auto random = kb::random_points(std::exp(p.lx0), std::exp(p.lx1), std::exp(p.lq0 / 2), std::exp(p.lq1 / 2));
    for (const kb::Point& each : random) {
        p.x.push_back(each.x);
        p.Q.push_back(each.Q);
    }
    return p;
}

#ifdef KELVOR_BENCH_WITH_GSL
// GSL's bicubic of `densities` smooth functions on nx x nq nodes even in
// (ln x, ln Q^2) over the points' ranges, sharing two accelerators.
struct GslLattice {
    std::vector<gsl_spline2d*> splines;
    gsl_interp_accel* xacc = gsl_interp_accel_alloc();
    gsl_interp_accel* yacc = gsl_interp_accel_alloc();

    GslLattice(const Family& f, const Points& p) {
        std::vector<double> lx(static_cast<std::size_t>(f.nx)), lq(static_cast<std::size_t>(f.nq));
        for (int i = 0; i < f.nx; ++i) lx[i] = p.lx0 + (p.lx1 - p.lx0) * i / (f.nx - 1);
        for (int j = 0; j < f.nq; ++j) lq[j] = p.lq0 + (p.lq1 - p.lq0) * j / (f.nq - 1);
        std::vector<double> z(lx.size() * lq.size());
        for (int d = 0; d < f.densities; ++d) {
            for (std::size_t j = 0; j < lq.size(); ++j)
                for (std::size_t i = 0; i < lx.size(); ++i)
                    z[j * lx.size() + i] = std::exp(-0.1 * (d + 1) * lx[i]) * (1.0 + 0.05 * lq[j]);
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
    GslLattice(const GslLattice&) = delete;
    GslLattice& operator=(const GslLattice&) = delete;

    // what a family's evaluation computes too: ln x, ln Q^2, every density
    void pass(const Points& p, std::vector<double>& out) {
        for (std::size_t i = 0; i < point_count; ++i) {
            const double x = std::log(p.x[i]), y = std::log(p.Q[i] * p.Q[i]);
            for (std::size_t d = 0; d < splines.size(); ++d)
                out[13 * i + d] = gsl_spline2d_eval(splines[d], x, y, xacc, yacc);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};
#endif

void BM_family(benchmark::State& state, const Family& f) {
    if (!kelvor::tools::find_family(f.key)) return state.SkipWithError("no such backend in this build");
    Points p = hold_family(f);
#ifdef KELVOR_BENCH_WITH_GSL
    gsl_set_error_handler_off();
    GslLattice gsl(f, p);
#endif
    using clock = std::chrono::steady_clock;
    std::vector<double> out(13 * point_count);
    clock::duration single{}, batch{}, yardstick{};
    for (auto _ : state) {
        std::int32_t n = slot;
        const auto t0 = clock::now();
        for (std::size_t i = 0; i < point_count; ++i) evolvepdfm(&n, &p.x[i], &p.Q[i], &out[13 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        kelvor_evolve_points(&n, point_count, p.x.data(), p.Q.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
#ifdef KELVOR_BENCH_WITH_GSL
        gsl.pass(p, out);
#endif
        yardstick += clock::now() - t2;
        single += t1 - t0;
        batch += t2 - t1;
    }
    const double points = static_cast<double>(state.iterations()) * point_count;
    const auto ns = [&](clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / points; };
    state.counters["ns"] = ns(single);
    state.counters["batch_ns"] = ns(batch);
    state.counters["single/batch"] = ns(single) / ns(batch);
#ifdef KELVOR_BENCH_WITH_GSL
    state.counters["gsl_ns"] = ns(yardstick);
    state.counters["gsl/ns"] = ns(yardstick) / ns(single);
#endif
}

const bool registered = [] {
    for (const Family& f : families)
        benchmark::RegisterBenchmark((std::string("BM_family/") + f.key).c_str(), BM_family, f)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
