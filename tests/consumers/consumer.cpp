// A C++ program of a user against the installed library, built in each C++
// mode (.ci/consumers.sh). It prints what consumer.c prints, through the C
// interface, which every mode has; from C++17 on it also asks the C++
// interface (kelvor.hpp) the same questions, and under C++20 the batch form
// over spans, and fails if an answer differs from the C interface's. What it
// checked goes to standard error, one line each.
#include <kelvor/kelvor.h>
#include <kelvor/numbered.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __cplusplus >= 201703L
#include <kelvor/kelvor.hpp>

#include <type_traits>
#include <vector>
#endif

namespace {

int failures = 0;

#if __cplusplus >= 201703L
void expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: %s differs\n", what);
        ++failures;
    }
}

// The C++ interface against the C interface's answers for slot 1, member 0.
void check_cxx_interface(const char* name, const double* f, double alphas) {
    KELVOR::initPDFSetByName(1, name);
    // xfx with an integer Q: slot 1 at x = 0.01, Q = 10, as with Q = 10.0.
    static_assert(std::is_same<decltype(KELVOR::xfx(1, 0.01, 10)), KELVOR::Densities>::value,
                  "xfx(1, 0.01, 10) is the slot form");
    static_assert(std::is_same<decltype(KELVOR::xfx(0.01, 10, 0)), double>::value,
                  "xfx(0.01, 10, 0) is the flavour form");
    const KELVOR::Densities by_int = KELVOR::xfx(1, 0.01, 10);
    const KELVOR::Densities by_double = KELVOR::xfx(1, 0.01, 10.0);
    bool same = true;
    for (int k = 0; k < 13; ++k) same = same && by_int[k] == f[k] && by_double[k] == f[k];
    expect(same, "KELVOR::xfx(1, 0.01, 10)");
    expect(KELVOR::xfx(1, 0.01, 10L, 0) == f[6], "KELVOR::xfx(1, 0.01, 10L, 0)");
    expect(KELVOR::alphasPDF(1, 91.1876) == alphas, "KELVOR::alphasPDF");
    std::fprintf(stderr, "checked: the C++ interface\n");
#if defined(__cpp_lib_span)
    const std::vector<double> xs{0.01, 0.01}, qs{10.0, 10.0};
    std::vector<double> out(26);
    KELVOR::xfx(1, xs, qs, out);
    expect(out[6] == f[6] && out[13 + 6] == f[6], "KELVOR::xfx over spans");
    std::fprintf(stderr, "checked: the batch form over spans\n");
#endif
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: consumer SETNAME SETNUMBER\n");
        return 2;
    }
    std::int32_t slot = 1, member = 0, n = 0;
    double x = 0.01, Q = 10.0, mz = 91.1876, f[13];
    initpdfsetbynamem(&slot, argv[1], std::strlen(argv[1]));
    initpdfm(&slot, &member);
    numberpdfm(&slot, &n);
    evolvepdfm(&slot, &x, &Q, f);
    const double alphas = alphaspdfm(&slot, &mz);
    std::printf("members %d\nx*g %.17g\nx*u %.17g\nalpha_s %.17g\n", static_cast<int>(n), f[6],
                f[8], alphas);
    double xs[2] = {0.01, 0.2}, qs[2] = {10.0, 100.0}, fs[26];
    kelvor_evolve_points(&slot, 2, xs, qs, fs);
    std::printf("batch x*g %.17g %.17g\n", fs[6], fs[13 + 6]);

    char parm[20];
    double value[20] = {};
    std::memset(parm, ' ', sizeof parm);
    std::memcpy(parm, "DEFAULT", 7);
    value[0] = std::atoi(argv[2]);
    pdfset(parm, value, sizeof parm);
    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
    structm(&x, &Q, &upv, &dnv, &usea, &dsea, &str, &chm, &bot, &top, &glu);
    std::printf("numbered x*g %.17g\n", glu);

#if __cplusplus >= 201703L
    std::fflush(stdout);
    check_cxx_interface(argv[1], f, alphas);
#endif
    return failures == 0 ? 0 : 1;
}
