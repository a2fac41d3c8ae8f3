// A family's read on mutated sets. Each input is a whole set file (header and
// section), loaded through the public interface into slot 2, which holds a
// good set of the family before the first input. Then:
// - a load that stops must leave slot 2 exactly as it was;
// - a load that succeeds is evaluated (members, densities, photon, alpha_s
//   over points in and around its ranges), so a table accepted half-filled
//   or read outside its bounds shows under the sanitizers;
// - slots 1 and 3 (the family's own set, another family's set) never change.
// Built once per family; KELVOR_FUZZ_FAMILY names it (a writer family key).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "fuzz/harness.hpp"

#ifndef KELVOR_FUZZ_FAMILY
#error "KELVOR_FUZZ_FAMILY names the family of the target"
#endif

namespace {
// How many inputs loaded (KELVOR_FUZZ_STATS=1 prints it at exit). With
// KELVOR_FUZZ_SEEDS=1 (the replay of the seed corpus) every input must load.
long inputs = 0, loaded = 0;
void print_stats() {
    std::fprintf(stderr, "%s: %ld inputs, %ld loaded\n", KELVOR_FUZZ_FAMILY, inputs, loaded);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvor::fuzz::prepare();
    kelvor::fuzz::load_neighbours(KELVOR_FUZZ_FAMILY);
    const char* stats = std::getenv("KELVOR_FUZZ_STATS");
    if (stats && *stats == '1') std::atexit(print_stats);
    return 0;
}

#ifdef KELVOR_LIBFUZZER
// A quarter of the mutations are libFuzzer's own; the others change a few
// digits or signs of numbers in place, which keeps most of the file readable
// and so reaches the tables with odd values (huge, tiny, negative, nodes out
// of order) more often than byte mutations do.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    std::minstd_rand random(seed);
    if (size == 0 || random() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
        for (std::size_t at = random() % size; at < size; ++at) {
            std::uint8_t& c = data[at];
            if (c >= '0' && c <= '9') {
                c = static_cast<std::uint8_t>('0' + random() % 10);
                break;
            }
            if (c == '+' || c == '-') {
                c = c == '+' ? '-' : '+';
                break;
            }
        }
    }
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvor::fuzz;
    const std::string path = write_file("input.set", data, size);
    const SlotView before = view(2);
    ++inputs;
    static const bool seeds = [] {
        const char* e = std::getenv("KELVOR_FUZZ_SEEDS");
        return e != nullptr && *e == '1';
    }();
    if (returns([&] { load(2, path); })) {
        ++loaded;
        exercise(2);
    } else if (seeds) {
        finding("a seed set of the family does not load");
    } else if (view(2) != before) {
        finding("a load that stopped changed what slot 2 gives");
    }
    check_neighbours();
    return 0;
}
