// Prints, for each of the members 1..31 of a parametrised set, a table of
// x*gluon at Q = 10, 100 and 1000 GeV and alpha_s at the Z mass.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"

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
    using kelvor::frame::message;
    message().emit();
    for (std::int32_t i = 1; i <= 31; ++i) {
        message().text(std::string(45, '-')).emit();
        message().text("PDF set ").integer(i).emit();
        message().emit();
        message().text("x*Gluon").emit();
        message().text("   x     Q=10 GeV     Q=100 GeV    Q=1000 GeV").emit();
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
            message().real(x).real(g10).real(g100).real(g1000).emit();
        }
        double mz = 91.71;
        const double a = alphaspdf(&mz);
        message().emit();
        message().text("alpha_S(M_Z) = ").real(a).emit();
        message().emit();
    }
    return 0;
}
