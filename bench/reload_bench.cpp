// Resident memory over reloads: a set loaded 50 times into one slot must cost
// what one load costs, since a store that is let go of returns its pages to
// the system. Reports, for a 3-member and a 41-member MSTW set, the resident
// memory one loaded set adds, what 50 loads into the same slot leave, and
// their ratio (the target is at most 1.2); beside them the peak resident
// memory of one more load into that slot, which holds the set while the new
// one is read (measured in a child process).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/support.hpp"

namespace {

namespace kb = kelvor::bench;

const std::string& written_set(int nmem) {
    static std::map<int, std::string> paths;
    auto it = paths.find(nmem);
    if (it != paths.end()) return it->second;
    kelvor::tools::SetOptions options;
    options.members = nmem;
    return paths.emplace(nmem, kb::write_set("mstw", "reload" + std::to_string(nmem) + ".QXgrid", options))
        .first->second;
}

double resident_mb() { return static_cast<double>(kb::resident_bytes()) / 1e6; }

struct Figures {
    double one = 0, fifty = 0;
    kb::LoadMemory reload;
};

// range(0): nmem; range(1): the slot (each size its own, so that the other
// size's set stays out of the measurement). The figures are those of the
// first run: in a repetition the slot already holds the set, and the loads
// are timed only.
void BM_ResidentAfterFiftyReloads(benchmark::State& state) {
    const int nmem = static_cast<int>(state.range(0));
    const int slot = static_cast<int>(state.range(1));
    const std::string& path = written_set(nmem);
    static std::map<int, Figures> first;
    const bool measuring = first.find(nmem) == first.end();
    Figures run;
    for (auto _ : state) {
        const double before = resident_mb();
        kb::load(slot, path);
        run.one = resident_mb() - before;
        for (int k = 1; k < 50; ++k) kb::load(slot, path);
        run.fifty = resident_mb() - before;
    }
    if (measuring) {
        run.reload = kb::memory_of_load_in_child(slot, path);
        first[nmem] = run;
    }
    const Figures& f = first[nmem];
    state.counters["one_set_MB"] = f.one;
    state.counters["after_50_loads_MB"] = f.fifty;
    state.counters["ratio"] = f.fifty / f.one;
    state.counters["reload_peak_MB"] = static_cast<double>(f.reload.peak_growth) / 1e6;
}
BENCHMARK(BM_ResidentAfterFiftyReloads)
    ->Args({2, 1})
    ->Args({40, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
