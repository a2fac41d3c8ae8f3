// The C++ object interface: the slot interface behind C++ types, with faults
// thrown as KELVOR::Error. Each call runs under a stop handler that throws and
// a log of the lines it writes; a stop becomes the error, carrying those lines.
// The C interface keeps its stops.
#include <string>
#include <utility>

#include "core/slots.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"

namespace KELVOR {
namespace {

void throw_stopped(int status) { throw kelvor::frame::Stopped{status}; }

// Runs the call; a fatal stop inside it is thrown as Error.
template <class Call>
auto guarded(Call&& call) -> decltype(call()) {
    kelvor::frame::MessageLog log;
    const kelvor::frame::StopHandler previous = kelvor::frame::set_stop_handler(throw_stopped);
    struct Restore {
        kelvor::frame::StopHandler handler;
        ~Restore() { kelvor::frame::set_stop_handler(handler); }
    } restore{previous};
    try {
        return std::forward<Call>(call)();
    } catch (const kelvor::frame::Stopped& s) {
        // the lines of the fault; a leading blank of free-format lines dropped
        std::string text = log.text();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (text.empty()) text = "stopped with status " + std::to_string(s.status);
        throw Error(text, s.status);
    }
}

void check_flavour(int flavour) {
    if (flavour < -6 || flavour > 6)
        throw Error("xfx: flavour " + std::to_string(flavour) + " is outside -6..6", 1);
}

Densities densities(int nset, double x, double Q, double* photon) {
    return guarded([&] {
        Densities f{};
        std::int32_t n = nset;
        double p = 0;
        evolvepdfphotonm(&n, &x, &Q, f.data(), &p);
        if (photon) *photon = p;
        return f;
    });
}

double slot_range(int nset, void (*query)(std::int32_t*, std::int32_t*, double*)) {
    return guarded([&] {
        std::int32_t n = nset, members = 0, mem = 0;
        numberpdfm(&n, &members);  // a slot without a set stops here
        double v = 0;
        query(&n, &mem, &v);
        return v;
    });
}

}  // namespace

void initPDFSetByName(const std::string& name) {
    initPDFSetByName(1, name);
    kelvor::core::set_default_slot(1);
}
void initPDFSetByName(int nset, const std::string& name) {
    guarded([&] {
        std::int32_t n = nset;
        initpdfsetbynamem(&n, name.data(), name.size());
    });
}
void initPDF(int member) { initPDF(kelvor::core::default_slot(), member); }
void initPDF(int nset, int member) {
    guarded([&] {
        std::int32_t n = nset, m = member;
        initpdfm(&n, &m);
    });
}
int numberPDF() { return numberPDF(kelvor::core::default_slot()); }
int numberPDF(int nset) {
    return guarded([&] {
        std::int32_t n = nset, members = 0;
        numberpdfm(&n, &members);
        return int{members};
    });
}
Densities xfx(double x, double Q) {
    return densities(kelvor::core::default_slot(), x, Q, nullptr);
}
Densities xfx(int nset, double x, double Q) { return densities(nset, x, Q, nullptr); }
double xfx(double x, double Q, int flavour) {
    return xfx(kelvor::core::default_slot(), x, Q, flavour);
}
double xfx(int nset, double x, double Q, int flavour) {
    check_flavour(flavour);
    return densities(nset, x, Q, nullptr)[static_cast<std::size_t>(flavour + 6)];
}
double xfxPhoton(int nset, double x, double Q) {
    double photon = 0;
    densities(nset, x, Q, &photon);
    return photon;
}
double alphasPDF(double Q) { return alphasPDF(kelvor::core::default_slot(), Q); }
double alphasPDF(int nset, double Q) {
    return guarded([&] {
        std::int32_t n = nset;
        return alphaspdfm(&n, &Q);
    });
}
double getXmin(int nset) { return slot_range(nset, getxminm); }
double getXmax(int nset) { return slot_range(nset, getxmaxm); }
double getQ2min(int nset) { return slot_range(nset, getq2minm); }
double getQ2max(int nset) { return slot_range(nset, getq2maxm); }
std::vector<std::string> getDescription(int nset) {
    return guarded([&] {
        std::int32_t n = nset, members = 0;
        numberpdfm(&n, &members);
        return kelvor::core::slot(nset, "getDescription").header.description;
    });
}

}  // namespace KELVOR
