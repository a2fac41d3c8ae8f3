// Throughput of evaluation from 1, 2, 4 and 8 threads at once, on one shared
// set and on one set per thread, for MSTW, CTEQ6, NNPDF 2.0 and H1 through
// handles. Each thread evaluates the same number of random points; the
// counter "per_s" is evaluations per second over all threads, "speedup" the
// ratio to one thread of the same family and sharing, measured beside it (the
// best of three runs each). On a
// machine with fewer free cores than threads the ratios stop growing there:
// the run prints how many cores it has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support.hpp"
#include "core/backend.hpp"
#include "kelvor/set.h"

namespace {

namespace kb = kelvor::bench;

struct Family {
    const char* key;
    double xlo, qlo, qhi;
};
constexpr std::array<Family, 4> families = {{{"mstw", 1e-5, 1.5, 1e3},
                                             {"cteq6", 1e-5, 1.5, 1e3},
                                             {"nnpdf20", 1e-5, 2.0, 1e3},
                                             {"h1", 1e-4, 1.5, 300.0}}};
constexpr std::size_t points_per_thread = 1000000;

const std::string& path_of(const Family& f) {
    static std::map<std::string, std::string> paths;
    std::string& p = paths[f.key];
    if (p.empty()) p = kb::write_set(f.key, std::string(f.key) + ".set", std::string("THREADS") + f.key, 4);
    return p;
}

// Evaluations per second of one run: `threads` threads, each over the
// points, on one shared set or each on its own.
double throughput(const Family& f, int threads, bool shared) {
    const std::vector<kb::Point> points = kb::random_points(f.xlo, 0.9, f.qlo, f.qhi);
    std::vector<kelvor_set*> sets(static_cast<std::size_t>(shared ? 1 : threads));
    for (auto& s : sets) s = kelvor_open(path_of(f).c_str());
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const kelvor_set* s = sets[shared ? 0 : static_cast<std::size_t>(t)];
            double out[13];
            for (std::size_t i = 0; i < points_per_thread; ++i) {
                const kb::Point& p = points[(i + static_cast<std::size_t>(t) * 977) & (points.size() - 1)];
                kelvor_xfx(s, static_cast<int32_t>(i & 3), p.x, p.Q, out);
                benchmark::DoNotOptimize(out);
            }
        });
    for (auto& th : pool) th.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto* s : sets) kelvor_close(s);
    return static_cast<double>(points_per_thread) * threads / seconds;
}

void BM_Threads(benchmark::State& state, const Family& f, bool shared) {
    const auto* b = kelvor::core::find_backend(f.key);
    if (b == nullptr || b->open == nullptr) return state.SkipWithError("no set form");
    const int threads = static_cast<int>(state.range(0));
    // the best of three runs of one thread and of `threads`, side by side
    double single = 0.0, per_s = 0.0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            single = std::max(single, throughput(f, 1, shared));
            per_s = std::max(per_s, throughput(f, threads, shared));
        }
        state.SetIterationTime(static_cast<double>(points_per_thread) * threads / per_s);
    }
    state.counters["per_s"] = per_s;
    state.counters["speedup"] = per_s / single;
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

const bool registered = [] {
    for (const Family& f : families)
        for (bool shared : {true, false})
            benchmark::RegisterBenchmark(
                (std::string("BM_Threads/") + f.key + (shared ? "/shared" : "/own")).c_str(),
                BM_Threads, f, shared)
                ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
