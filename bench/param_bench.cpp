// Parametrised backend: ns per evolve call at random points (through the slot
// interface and direct), alpha_s, and the load of a 101-member set (time,
// MB/s, memory). Peer in the same run: the thirteen densities of the reference
// model the set was fitted to, itself a closed form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/param.h"
#include "tools/model.hpp"

namespace {

namespace kb = kelvor::bench;

const std::string& set_path() {
    static const std::string path = kb::write_set("param", "param-101.QXpdf", "PARAMBENCH", 100);
    return path;
}

const std::vector<kb::Point>& points() {
    static const auto p = kb::random_points(1e-6, 1.0, 1.0, 1e4);
    return p;
}

// Slot 1 holds the set, member 7 selected.
void BM_EvolvePdfm(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::evolvepdfm_over(state, 1, points());
}
BENCHMARK(BM_EvolvePdfm);

void BM_ParamEvolveDirect(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::evolve_over<paramevolve>(state, points());
}
BENCHMARK(BM_ParamEvolveDirect);

// The peer: the reference model's thirteen densities at the same points.
void BM_ReferenceModelPeer(benchmark::State& state) {
    const kelvor::tools::ReferenceModel model;
    double f[13];
    kb::over_points(state, points(), [&](const kb::Point& p) {
        for (int k = -6; k <= 6; ++k) f[k + 6] = model.xf(k, p.x, p.Q * p.Q, 7);
        benchmark::DoNotOptimize(f);
    });
}
BENCHMARK(BM_ReferenceModelPeer);

void BM_AlphasPdfm(benchmark::State& state) {
    kb::hold(1, set_path(), 7);
    kb::alphaspdfm_over(state, 1, points());
}
BENCHMARK(BM_AlphasPdfm);

// Loads the set into slot 2 again and again. What a loaded set costs is
// measured once (the benchmark runs this function more than once), in a child
// process loading it into the empty slot 3: the peak resident memory of the
// load and the resident memory after it.
void BM_LoadParamSet101Members(benchmark::State& state) {
    static const kb::LoadMemory memory = kb::memory_of_load_in_child(3, set_path());
    kb::load_over(state, 2, set_path());
    kb::count_load_memory(state, memory);
}
BENCHMARK(BM_LoadParamSet101Members)->Unit(benchmark::kMillisecond);

}  // namespace
