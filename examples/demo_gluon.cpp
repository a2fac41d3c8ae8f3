// Prints, for each of the members 1..31 of a parametrised set, a table of
// x*gluon at Q = 10, 100 and 1000 GeV and alpha_s at the Z mass.
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"

#include "free_format.hpp"

namespace {

// The densities of a member of the set at (x, Q): the set is loaded at the
// first call, and a member is selected whenever it differs from the last one.
void parden(double* x, double* Q, double* f, std::int32_t* member) {
    static bool loaded = false;
    static std::int32_t remembered = -1;
    if (!loaded) {
        char name[64];
        std::memset(name, ' ', sizeof name);
        const char set_file[] = "Quindel_100.QXpdf";
        std::memcpy(name, set_file, sizeof set_file - 1);
        initpdfsetbyname(name, sizeof name);
        loaded = true;
    }
    if (*member != remembered) {
        remembered = *member;
        initpdf(member);
    }
    evolvepdf(x, Q, f);
}

}  // namespace

int main() {
    example::line().print();
    for (std::int32_t i = 1; i <= 31; ++i) {
        example::line().text(std::string(45, '-')).print();
        example::line().text("PDF set ").integer(i).print();
        example::line().print();
        example::line().text("x*Gluon").print();
        example::line().text("   x     Q=10 GeV     Q=100 GeV    Q=1000 GeV").print();
        for (int k = 1; k <= 9; ++k) {
            double x = static_cast<double>(10 * k) * 0.001;
            double f[13];
            double Q = 10.0;
            parden(&x, &Q, f, &i);
            const double g10 = f[6];
            Q = 100.0;
            parden(&x, &Q, f, &i);
            const double g100 = f[6];
            Q = 1000.0;
            parden(&x, &Q, f, &i);
            const double g1000 = f[6];
            example::line().real(x).real(g10).real(g100).real(g1000).print();
        }
        double mz = 91.71;
        const double a = alphaspdf(&mz);
        example::line().print();
        example::line().text("alpha_S(M_Z) = ").real(a).print();
        example::line().print();
    }
    return 0;
}
