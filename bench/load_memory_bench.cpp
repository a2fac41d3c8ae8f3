// Every family's load: its time and MB/s, the peak resident memory during one
// load and the resident memory after it (measured once per family, in a
// child process loading into an empty slot), against the file's size. Each
// set has the writer's lattice and its usual member count.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/support.hpp"
#include "tools/set_writer.hpp"

namespace {

namespace kb = kelvor::bench;

// Members written per family (the largest a family takes where it has a limit).
int members_of(const std::string& family) {
    static const std::map<std::string, int> counts = {
        {"mstw", 40},    {"mrst2006", 30}, {"mrst", 30},    {"mrstqed", 30}, {"cteq6", 40},
        {"cteq65", 44},  {"cteq66", 44},   {"cteq65s", 44}, {"cteq65c", 44}, {"gjr08", 26},
        {"nnpdf10", 100}, {"nnpdf20", 100}, {"h1", 20},     {"hkn", 19},     {"heragrid", 20},
        {"abkm09", 0},   {"a02m", 0},      {"param", 100}};
    const auto it = counts.find(family);
    return it == counts.end() ? 10 : it->second;
}

void BM_Load(benchmark::State& state, const std::string& family) {
    static std::map<std::string, std::string> paths;
    static std::map<std::string, kb::LoadMemory> memory;
    std::string& path = paths[family];
    if (path.empty()) {
        path = kb::write_set(family, family + ".set", "MEM" + family, members_of(family));
        memory[family] = kb::memory_of_load_in_child(3, path);
    }
    kb::load_over(state, 2, path);
    kb::count_load_memory(state, memory[family]);
}

const bool registered = [] {
    for (const auto& f : kelvor::tools::families()) {
        const std::string key(f.key);
        benchmark::RegisterBenchmark(("BM_Load/" + key).c_str(), BM_Load, key)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return true;
}();

}  // namespace
