// Steps through the 41 set numbers from 10100 upwards and prints, for each,
// alpha_s at the Z mass and a table of x*up at three scales.
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/numbered.h"

#include "free_format.hpp"
#include "pdfset_parameters.hpp"

namespace {

// x*u = u valence + ubar sea at (x, scale) of the selected set.
double up(double x, double scale) {
    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
    structm(&x, &scale, &upv, &dnv, &usea, &dsea, &str, &chm, &bot, &top, &glu);
    return upv + usea;
}

}  // namespace

int main() {
    setzepparm("SILENT", 6);
    example::Parameters parameters;

    for (int i = 0; i <= 40; ++i) {
        const std::int32_t number = 10100 + i;
        example::line().text(std::string(45, '-')).print();
        parameters.select(static_cast<double>(number));
        if (i == 0) getdesc();
        double mz = 91.18;
        const double a = alphaspdf(&mz);
        example::line().text("Alpha_s(Mz)=").real(a).print();
        example::line().text("x*up").print();
        example::line().text("   x     Q2=10 GeV     Q=100 GeV    Q=1000 GeV").print();
        for (int k = 1; k <= 9; ++k) {
            const double x = static_cast<double>(10 * k) * 0.001;
            const double u10 = up(x, 10.0);
            const double u100 = up(x, 100.0);
            const double u1000 = up(x, 1000.0);
            example::line().real(x).real(u10).real(u100).real(u1000).print();
        }
    }
    return 0;
}
