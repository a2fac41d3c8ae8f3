// The C++ interface from a program of its own, with no handler of a test
// around it: a failed first load and the calls on the empty slot throw
// KELVOR::Error naming the call made; the batch form throws for arrays of
// the wrong size and at a refused point; the error's message puts the stop's
// line first, and only the warnings before it reach standard output; the
// program goes on.
//
// usage: bare_cxx_stops H1SET NNPDFSET (exit status 0 if everything held)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "kelvor/kelvor.hpp"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::cerr << "bare_cxx_stops: " << what << '\n';
    ++failures;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

struct Caught {
    bool thrown = false;
    std::string message;
    int status = 0;
    std::string printed;  // what reached standard output meanwhile
};

// Runs call with standard output going into a file of its own.
Caught catching(const std::function<void()>& call) {
    Caught c;
    std::FILE* tmp = std::tmpfile();
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    try {
        call();
    } catch (const KELVOR::Error& e) {
        c.thrown = true;
        c.message = e.what();
        c.status = e.status();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(tmp);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, tmp)) > 0;) c.printed.append(buffer, n);
    std::fclose(tmp);
    return c;
}

void expect_error(const Caught& c, const std::string& start, const std::string& what) {
    check(c.thrown, what + ": no error");
    check(c.status == 1, what + ": status " + std::to_string(c.status));
    check(starts_with(c.message, start), what + ": message '" + c.message + "'");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string h1 = argv[1], nnpdf = argv[2];

    // A failed first load, then calls on the slot it left empty.
    Caught c = catching([] { KELVOR::initPDFSetByName("./no-such.set"); });
    expect_error(c, "kelvor: cannot open set file ./no-such.set", "failed load");
    check(c.printed.empty(), "the failed load printed '" + c.printed + "'");
    c = catching([] { KELVOR::xfx(0.01, 10.0); });
    expect_error(c, "kelvor: xfx: slot 1 holds no set", "xfx on the empty slot");
    check(c.message.find("evolvepdf") == std::string::npos, "a call not made named: " + c.message);
    expect_error(catching([] { KELVOR::alphasPDF(10.0); }), "kelvor: alphasPDF: slot 1 holds no set",
                 "alphasPDF on the empty slot");
    expect_error(catching([] { KELVOR::getXmin(); }), "kelvor: getXmin: slot 1 holds no set",
                 "getXmin on the empty slot");

    // The program goes on: the sets load and evaluate.
    KELVOR::initPDFSetByName(1, h1);
    KELVOR::initPDFSetByName(2, nnpdf);
    const double g = KELVOR::xfx(1, 0.01, 10.0, 0);
    check(std::isfinite(g) && g > 0, "x*g of slot 1");

    // The batch form: arrays of the wrong size.
    std::vector<double> x{0.01, 1e20, 0.02}, Q{10.0, 10.0, 10.0}, Q2{10.0, 10.0}, f(39, -1.0),
        f25(25);
    expect_error(catching([&] { KELVOR::xfx(1, x, Q2, f); }), "kelvor: xfx: 3 values of x but 2 of Q",
                 "batch of mismatched x and Q");
    expect_error(catching([&] { KELVOR::xfx(1, x, Q, f25); }),
                 "kelvor: xfx: 3 points need 39 densities, the array holds 25",
                 "batch with a short density array");

    // A refused point (NNPDF, every node of the window equally far): the
    // warnings printed, the stop's line the message's first, the point before
    // written and the one after not.
    for (bool batch : {true, false}) {
        const std::string what = batch ? "batch" : "single xfx";
        c = catching([&] {
            if (batch)
                KELVOR::xfx(2, x, Q, f);
            else
                KELVOR::xfx(2, 1e20, 10.0);
        });
        expect_error(c, "failure in polint\nPARTON INTERPOLATION: X OUT OF RANGE -- STOP\nX= ",
                     what + " at a refused point");
        check(starts_with(c.printed, "  PARTON INTERPOLATION: X OUT OF RANGE -- STOP\n X= "),
              what + ": printed '" + c.printed + "'");
        check(c.printed.find("polint") == std::string::npos,
              what + ": the stop's line was printed: '" + c.printed + "'");
    }
    check(f[6] == KELVOR::xfx(2, 0.01, 10.0, 0) && f[26 + 6] == -1.0, "the batch's points");
    check(KELVOR::xfx(1, 0.01, 10.0, 0) == g, "slot 1 after the stops");

    if (failures > 0) return 1;
    std::cout << "bare C++ stops: ok" << std::endl;
    return 0;
}
