// Steps through the 41 set numbers from 10100 upwards and prints, for each,
// alpha_s at the Z mass and a table of x*up at three scales.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/numbered.h"

namespace {

// pdfset's lists: twenty texts of twenty characters and twenty values, of
// which only entry 1 is filled.
struct Parameters {
    char text[20][20];
    double value[20] = {};
    Parameters() {
        std::memset(text, ' ', sizeof text);
        std::memcpy(text[0], "DEFAULT", 7);
    }
    void select(double number) {
        value[0] = number;
        pdfset(&text[0][0], value, sizeof text[0]);
    }
};

// x*u = u valence + ubar sea at (x, scale) of the selected set.
double up(double x, double scale) {
    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
    structm(&x, &scale, &upv, &dnv, &usea, &dsea, &str, &chm, &bot, &top, &glu);
    return upv + usea;
}

}  // namespace

int main() {
    using kelvor::frame::message;
    setzepparm("SILENT", 6);
    Parameters parameters;

    for (int i = 0; i <= 40; ++i) {
        const std::int32_t number = 10100 + i;
        message().text(std::string(45, '-')).emit();
        parameters.select(static_cast<double>(number));
        if (i == 0) getdesc();
        double mz = 91.18;
        const double a = alphaspdf(&mz);
        message().text("Alpha_s(Mz)=").real(a).emit();
        message().text("x*up").emit();
        message().text("   x     Q2=10 GeV     Q=100 GeV    Q=1000 GeV").emit();
        for (int k = 1; k <= 9; ++k) {
            const double x = static_cast<double>(10 * k) * 0.001;
            const double u10 = up(x, 10.0);
            const double u100 = up(x, 100.0);
            const double u1000 = up(x, 1000.0);
            message().real(x).real(u10).real(u100).real(u1000).emit();
        }
    }
    return 0;
}
