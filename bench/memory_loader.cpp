// memory_loader SETFILE [LOADS]: loads the set LOADS times (2 if not given)
// into slot 1 and prints after each load its outcome, this process's resident
// memory, peak resident memory and peak address space, and x*g of member 0 at
// one point. A load that fails (under an address-space limit, say) leaves the
// slot with its previous set: x*g is printed from it. Exit status 0 when every
// load succeeded, 1 otherwise; bench/memory_limits.sh runs it under limits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support.hpp"
#include "kelvor/kelvor.hpp"

namespace {

namespace kb = kelvor::bench;

double mb(long bytes) { return static_cast<double>(bytes) / 1e6; }

void print_memory(long before) {
    const long now = kb::status_bytes("VmRSS");
    std::printf("  resident %.1f MB (%+.1f MB over the load), peak resident %.1f MB, peak address space %.1f MB\n",
                mb(now), mb(now - before), mb(kb::status_bytes("VmHWM")), mb(kb::status_bytes("VmPeak")));
}

void print_gluon(bool loaded) {
    if (!loaded) {
        std::printf("  the slot holds no set\n");
        return;
    }
    KELVOR::initPDF(1, 0);
    std::printf("  slot 1: member 0 of %d, x*g(x = 0.01, Q = 10 GeV) = %.17g\n", KELVOR::numberPDF(1),
                KELVOR::xfx(1, 0.01, 10.0, 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: memory_loader SETFILE [LOADS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int loads = argc == 3 ? std::atoi(argv[2]) : 2;
    bool loaded = false, all = true;
    for (int k = 1; k <= loads; ++k) {
        const long before = kb::status_bytes("VmRSS");
        try {
            KELVOR::initPDFSetByName(1, path);
            loaded = true;
            std::printf("load %d: loaded\n", k);
        } catch (const KELVOR::Error& e) {
            all = false;
            std::printf("load %d: failed: %s\n", k, e.what());
        }
        print_memory(before);
        print_gluon(loaded);
        std::fflush(stdout);
    }
    return all ? 0 : 1;
}
