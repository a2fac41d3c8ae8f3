// Loads one MRST2006 set into all three slots and prints, for the charm
// density at Q = 10 GeV, the central value and its asymmetric and symmetric
// uncertainties from the set's pairs of error members.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"

#include "free_format.hpp"

namespace {

// Point i of n points spaced evenly in log10 x from xlow to xhigh.
double xlogdist_x(double xlow, double xhigh, int i, int n) {
    // i = 0 gives xlow and i = n - 1 gives xhigh, up to rounding; n = 1 would divide zero by zero.
    // The casts keep 3/9 from becoming integer 0.
    const double fraction = static_cast<double>(i) / static_cast<double>(n - 1);
    return std::pow(10.0, std::log10(xlow) + fraction * (std::log10(xhigh) - std::log10(xlow)));
}

double square(double v) { return v * v; }

}  // namespace

int main() {
    setzepparm("LOWKEY", 6);

    char name[80];
    std::memset(name, ' ', sizeof name);
    const char set_file[] = "MRST2006nnlo.QXgrid";
    std::memcpy(name, set_file, sizeof set_file - 1);
    for (std::int32_t nset = 1; nset <= 3; ++nset) initpdfsetbynamem(&nset, name, sizeof name);

    std::int32_t one = 1, n = 0;
    numberpdfm(&one, &n);
    const std::int32_t neigen = n / 2;
    example::line().text("Number of eigensets in this fit = ").integer(neigen).print();

    std::int32_t central = 0;
    double xmin = 0.0, xmax = 0.0;
    getxmin(&central, &xmin);
    getxmax(&central, &xmax);
    example::line().text("Valid x-range = [").real(xmin).text(", ").real(xmax).text("]").print();

    constexpr int flavour = 4;  // charm
    constexpr int npoints = 10;
    double Q = 10.0;
    const double xhigh = xmax * static_cast<double>(0.9f);

    double x[npoints], c[npoints], P[npoints], M[npoints], S[npoints], f[13];
    initpdfm(&one, &central);
    for (int i = 0; i < npoints; ++i) {
        x[i] = xlogdist_x(xmin, xhigh, i, npoints);
        evolvepdfm(&one, &x[i], &Q, f);
        c[i] = f[6 + flavour];
        P[i] = M[i] = S[i] = 0.0;
    }

    std::int32_t plus_slot = 2, minus_slot = 3;
    for (std::int32_t k = 1; k <= neigen; ++k) {
        std::int32_t plus = 2 * k - 1, minus = 2 * k;
        initpdfm(&plus_slot, &plus);
        initpdfm(&minus_slot, &minus);
        for (int i = 0; i < npoints; ++i) {
            evolvepdfm(&plus_slot, &x[i], &Q, f);
            const double fp = f[6 + flavour];
            evolvepdfm(&minus_slot, &x[i], &Q, f);
            const double fm = f[6 + flavour];
            const double dp = fp - c[i], dm = fm - c[i];
            P[i] += square(std::max({dp, dm, 0.0}));
            M[i] += square(std::min({dp, dm, 0.0}));
            S[i] += square(fp - fm);
        }
    }

    example::line().text("flavour = ").integer(flavour).text("    Asymmetric (%)   Symmetric (%)").print();
    example::line().text("     x    Q**2    xf(x)    plus    minus      +-      ").print();
    for (int i = 0; i < npoints; ++i) {
        std::string line = " ";
        line += example::fixed_field(x[i], 10, 7);
        line += example::fixed_field(Q * Q, 5, 0);
        line += example::es_field(c[i], 10, 2);
        line += example::fixed_field(100.0 * std::sqrt(P[i]) / c[i], 8, 2);
        line += example::fixed_field(100.0 * std::sqrt(M[i]) / c[i], 8, 2);
        line += example::fixed_field(100.0 * 0.5 * std::sqrt(S[i]) / c[i], 8, 2);
        example::print_line(line);
    }
    return 0;
}
