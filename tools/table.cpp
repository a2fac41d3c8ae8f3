// kelvor-table SETFILE [MEMBER]: loads a set into slot 1 and prints its
// densities at a few points and alpha_s at a few scales.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kelvor/kelvor.hpp"

namespace {

void print_table(const std::string& file, int member) {
    KELVOR::initPDFSetByName(file);
    KELVOR::initPDF(member);

    std::printf("%s, member %d of %d\n", file.c_str(), member, KELVOR::numberPDF());
    std::printf("%8s %8s %12s %12s %12s %12s %12s\n", "x", "Q", "x*g", "x*u", "x*d", "x*ubar",
                "x*c");
    for (double Q : {2.0, 10.0, 100.0}) {
        for (double x : {1e-4, 1e-3, 0.01, 0.1, 0.3, 0.7}) {
            const auto f = KELVOR::xfx(x, Q);
            std::printf("%8.0e %8.1f %12.5e %12.5e %12.5e %12.5e %12.5e\n", x, Q, f[6], f[8],
                        f[7], f[4], f[10]);
        }
    }
    for (double Q : {2.0, 10.0, 91.1876, 1000.0})
        std::printf("alpha_s(%g GeV) = %.6f\n", Q, KELVOR::alphasPDF(Q));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kelvor-table SETFILE [MEMBER]\n");
        return 2;
    }
    try {
        print_table(argv[1], argc == 3 ? std::atoi(argv[2]) : 0);
    } catch (const KELVOR::Error& e) {
        // A stop caught as an error is not printed by the library.
        std::fprintf(stderr, "kelvor-table: %s\n", e.what());
        return e.status();
    }
    return 0;
}
