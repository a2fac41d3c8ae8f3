// H1 backend: ns per evolve call at random points (through the slot interface
// and direct), alpha_s, and the load of a 21-member set (time, MB/s, memory).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/kelvor.h"

namespace {

namespace kb = kelvor::bench;

// A 21-member model set (members 0..20) written once per run.
const std::string& set_path() {
    static const std::string path = kb::write_set("h1", "h1-21.set", "H1BENCH", 20);
    return path;
}

// Points inside the lattice, even in ln x and ln Q.
const std::vector<kb::Point>& points() {
    static const auto p = kb::random_points(1e-4, 1.0, 1.0, 300.0);
    return p;
}

// Slot 1 holds the set, member 7 selected.
void BM_EvolvePdfm(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::evolvepdfm_over(state, 1, points());
}
BENCHMARK(BM_EvolvePdfm);

void BM_H1EvolveDirect(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::evolve_over<h1evolve>(state, points());
}
BENCHMARK(BM_H1EvolveDirect);

void BM_AlphasPdfm(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::alphaspdfm_over(state, 1, points());
}
BENCHMARK(BM_AlphasPdfm);

// Loads the set into slot 2 again and again. What a loaded set costs is
// measured once (the benchmark runs this function more than once), in a child
// process loading it into the empty slot 3: the peak resident memory of the
// load and the resident memory after it.
void BM_LoadH1Set21Members(benchmark::State& state) {
    static const kb::LoadMemory memory = kb::memory_of_load_in_child(3, set_path());
    kb::load_over(state, 2, set_path());
    kb::count_load_memory(state, memory);
}
BENCHMARK(BM_LoadH1Set21Members)->Unit(benchmark::kMillisecond);

}  // namespace
