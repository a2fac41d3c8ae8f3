// Batch evaluation beside single calls: the same 4096 random points inside a
// set's lattice, evaluated by one kelvor_evolve_points call or by 4096
// evolvepdfm calls, per family (those of the build; the others are skipped).
// The counter s_per_point is the time per point; the paired benchmarks time
// both ways in one loop and give their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace {

namespace kb = kelvor::bench;

constexpr std::size_t point_count = 4096;
constexpr std::int32_t slot = 1;

struct Points {
    std::vector<double> x, Q;
};

// Loads the family's synthetic set into slot 1 (once per family and process;
// the slot then holds the family last asked for) and returns points even in
// log x and log Q^2 inside the set's ranges, 5% of each logarithmic range
// away from the edges. False if the build has no such family.
bool prepare(const std::string& family, Points& points) {
    static std::string loaded;
    static std::map<std::string, std::string> written;
    if (!kelvor::tools::find_family(family)) return false;
    if (!written.count(family)) written[family] = kb::write_set(family, family + ".set", "batch-" + family, 10);
    if (loaded != family) {
        kb::load(slot, written[family]);
        loaded = family;
    }
    std::int32_t n = slot, mem = 0;
    double xmin, xmax, q2min, q2max;
    getxminm(&n, &mem, &xmin);
    getxmaxm(&n, &mem, &xmax);
    getq2minm(&n, &mem, &q2min);
    getq2maxm(&n, &mem, &q2max);
    const double lx0 = std::log(xmin), lx1 = std::log(std::min(xmax, 0.95));
    const double lq0 = std::log(q2min), lq1 = std::log(q2max);
    const double mx = 0.05 * (lx1 - lx0), mq = 0.05 * (lq1 - lq0);
    const auto p = kb::random_points(std::exp(lx0 + mx), std::exp(lx1 - mx), std::sqrt(std::exp(lq0 + mq)),
                                     std::sqrt(std::exp(lq1 - mq)));
    points.x.resize(point_count);
    points.Q.resize(point_count);
    for (std::size_t i = 0; i < point_count; ++i) {
        points.x[i] = p[i].x;
        points.Q[i] = p[i].Q;
    }
    return true;
}

// prepare(), or the benchmark skipped with the reason.
bool prepared(benchmark::State& state, const std::string& family, Points& points) {
    if (prepare(family, points)) return true;
    state.SkipWithError(("no " + family + " backend in this build").c_str());
    return false;
}

// All points by single calls, and by one batch call.
void single_pass(Points& p, std::vector<double>& f) {
    std::int32_t n = slot;
    for (std::size_t i = 0; i < point_count; ++i) evolvepdfm(&n, &p.x[i], &p.Q[i], &f[13 * i]);
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
}
void batch_pass(const Points& p, std::vector<double>& f) {
    std::int32_t n = slot;
    kelvor_evolve_points(&n, point_count, p.x.data(), p.Q.data(), f.data());
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
}

void per_point(benchmark::State& state) {
    state.counters["s_per_point"] =
        benchmark::Counter(static_cast<double>(point_count),
                           benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
}

void single_calls(benchmark::State& state, const std::string& family) {
    Points p;
    if (!prepared(state, family, p)) return;
    std::vector<double> f(13 * point_count);
    for (auto _ : state) single_pass(p, f);
    per_point(state);
}

void batch_call(benchmark::State& state, const std::string& family) {
    Points p;
    if (!prepared(state, family, p)) return;
    std::vector<double> f(13 * point_count);
    for (auto _ : state) batch_pass(p, f);
    per_point(state);
}

// Both in one run, alternating pass by pass, so that a change of the
// machine's load falls on both alike: ns per point of each and their ratio.
void paired(benchmark::State& state, const std::string& family) {
    Points p;
    if (!prepared(state, family, p)) return;
    using clock = std::chrono::steady_clock;
    std::vector<double> f(13 * point_count);
    clock::duration single{}, batch{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        single_pass(p, f);
        const auto t1 = clock::now();
        batch_pass(p, f);
        batch += clock::now() - t1;
        single += t1 - t0;
    }
    const double points = static_cast<double>(state.iterations()) * point_count;
    const double s = std::chrono::duration<double, std::nano>(single).count() / points;
    const double b = std::chrono::duration<double, std::nano>(batch).count() / points;
    state.counters["single_ns"] = s;
    state.counters["batch_ns"] = b;
    state.counters["batch/single"] = b / s;
    state.counters["single/batch"] = s / b;
}

// Single and batch of one family side by side.
#define KELVOR_BATCH_BENCH(family)                                 \
    BENCHMARK_CAPTURE(single_calls, family, std::string(#family)); \
    BENCHMARK_CAPTURE(batch_call, family, std::string(#family));   \
    BENCHMARK_CAPTURE(paired, family, std::string(#family));

KELVOR_BATCH_BENCH(mstw)
KELVOR_BATCH_BENCH(h1)
KELVOR_BATCH_BENCH(mrst2006)
KELVOR_BATCH_BENCH(nnpdf20)
KELVOR_BATCH_BENCH(cteq6)

}  // namespace
