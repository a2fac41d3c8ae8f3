// Resident memory over reloads: a set loaded 50 times into one slot must cost
// what one load costs, since a store that is let go of returns its pages to
// the system. Reports, for a 3-member and a 41-member MSTW set, the resident
// memory one loaded set adds, what 50 loads into the same slot leave, and
// their ratio (the target is at most 1.2).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support.hpp"

namespace {

namespace kb = kelvor::bench;

std::string written_set(int nmem) {
    kelvor::tools::SetOptions options;
    options.members = nmem;
    return kb::write_set("mstw", "reload" + std::to_string(nmem) + ".QXgrid", options);
}

double resident_mb() { return static_cast<double>(kb::resident_bytes()) / 1e6; }

// range(0): nmem; range(1): the slot (each size its own, so that the other
// size's set stays out of the measurement).
void BM_ResidentAfterFiftyReloads(benchmark::State& state) {
    const int nmem = static_cast<int>(state.range(0));
    const int slot = static_cast<int>(state.range(1));
    const std::string path = written_set(nmem);
    double one = 0, fifty = 0;
    for (auto _ : state) {
        const double before = resident_mb();
        kb::load(slot, path);
        one = resident_mb() - before;
        for (int k = 1; k < 50; ++k) kb::load(slot, path);
        fifty = resident_mb() - before;
    }
    state.counters["one_set_MB"] = one;
    state.counters["after_50_loads_MB"] = fifty;
    state.counters["ratio"] = fifty / one;
}
BENCHMARK(BM_ResidentAfterFiftyReloads)
    ->Args({2, 1})
    ->Args({40, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
