// The C++ object interface: the slot interface behind C++ types, with faults
// thrown as KELVOR::Error. Each call runs guarded (core/cxx_call.hpp): a stop
// becomes the error, carrying the stop's message, and every message names
// the call the caller made.
#include <string>
#include <utility>

#include "core/cxx_call.hpp"
#include "core/set_index.hpp"
#include "core/load.hpp"
#include "core/slot_calls.hpp"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"

namespace KELVOR {
namespace {

namespace core = kelvor::core;

template <class Call>
auto guarded(Call&& call) -> decltype(call()) {
    return core::cxx_call(std::forward<Call>(call));
}

void check_flavour(int flavour) {
    if (flavour < -6 || flavour > 6)
        throw Error("xfx: flavour " + std::to_string(flavour) + " is outside -6..6", 1);
}

Densities densities(int nset, double x, double Q, double* photon, const char* caller = "xfx") {
    return guarded([&] {
        Densities f{};
        double p = 0;
        core::evolve(nset, x, Q, f.data(), &p, caller);
        if (photon) *photon = p;
        return f;
    });
}

double slot_range(int nset, const char* caller, double core::SetHeader::*value) {
    return guarded([&] { return core::loaded_slot(nset, caller).header.*value; });
}

}  // namespace

void initPDFSetByName(const std::string& name) {
    guarded([&] {
        core::load_set(1, name, "initPDFSetByName");
        core::set_default_slot(1);
    });
}
void initPDFSetByName(int nset, const std::string& name) {
    guarded([&] { core::load_set(nset, name, "initPDFSetByName"); });
}
void initPDF(int member) { initPDF(core::default_slot(), member); }
void initPDF(int nset, int member) {
    guarded([&] { core::select_member(nset, member, "initPDF"); });
}
int numberPDF() { return numberPDF(core::default_slot()); }
int numberPDF(int nset) {
    return guarded([&] { return core::member_count(nset, "numberPDF"); });
}
Densities xfx(double x, double Q) { return densities(core::default_slot(), x, Q, nullptr); }
Densities xfx(int nset, double x, double Q) { return densities(nset, x, Q, nullptr); }
double xfx(double x, double Q, int flavour) { return xfx(core::default_slot(), x, Q, flavour); }
double xfx(int nset, double x, double Q, int flavour) {
    check_flavour(flavour);
    return densities(nset, x, Q, nullptr)[static_cast<std::size_t>(flavour + 6)];
}
double xfxPhoton(int nset, double x, double Q) {
    double photon = 0;
    densities(nset, x, Q, &photon, "xfxPhoton");
    return photon;
}
double alphasPDF(double Q) { return alphasPDF(core::default_slot(), Q); }
double alphasPDF(int nset, double Q) {
    return guarded([&] { return core::alphas(nset, Q, "alphasPDF"); });
}
double getXmin() { return getXmin(core::default_slot()); }
double getXmin(int nset) { return slot_range(nset, "getXmin", &core::SetHeader::xmin); }
double getXmax() { return getXmax(core::default_slot()); }
double getXmax(int nset) { return slot_range(nset, "getXmax", &core::SetHeader::xmax); }
double getQ2min() { return getQ2min(core::default_slot()); }
double getQ2min(int nset) { return slot_range(nset, "getQ2min", &core::SetHeader::q2min); }
double getQ2max() { return getQ2max(core::default_slot()); }
double getQ2max(int nset) { return slot_range(nset, "getQ2max", &core::SetHeader::q2max); }
std::vector<std::string> getDescription() { return getDescription(core::default_slot()); }
std::vector<std::string> getDescription(int nset) {
    return guarded([&] { return core::loaded_slot(nset, "getDescription").header.description; });
}

std::vector<SetIndexEntry> readSetIndex(const std::string& indexPath) {
    return kelvor::core::cxx_call([&] {
        std::vector<SetIndexEntry> out;
        for (const auto& e : kelvor::core::read_set_index(indexPath, "readSetIndex"))
            out.push_back({e.first, e.last, e.file, e.path});
        return out;
    });
}

}  // namespace KELVOR
