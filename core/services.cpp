// The services the backends call, answered from the slot's header and state.
#include <algorithm>
#include <cstring>

#include "core/alphas.hpp"
#include "core/header_values.hpp"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"

using kelvor::core::slot;

extern "C" {

void getnset(int32_t* iset) { *iset = kelvor::core::current_slot(); }

void getnmem(int32_t* iset, int32_t* mem) { *mem = slot(*iset, "getnmem").member; }

void setnmem(int32_t* iset, int32_t* mem) { slot(*iset, "setnmem").member = *mem; }

void getqmassm(int32_t* iset, int32_t* quark, double* mass) {
    slot(*iset, "getqmassm");
    const std::size_t s = static_cast<std::size_t>(*iset - 1);
    switch (*quark) {
        case 4: *mass = masses_ZEP.charm[s]; break;
        case 5: *mass = masses_ZEP.bottom[s]; break;
        case 6: *mass = masses_ZEP.top[s]; break;
        default: *mass = 0.0; break;  // light quarks are massless here
    }
}

void getorderasm(int32_t* iset, int32_t* order) {
    *order = slot(*iset, "getorderasm").header.order_alphas;
}

void getorderpdfm(int32_t* iset, int32_t* order) {
    *order = slot(*iset, "getorderpdfm").header.order_pdf;
}

void getq2fitm(int32_t* iset, double* q2fit) { *q2fit = slot(*iset, "getq2fitm").header.q2fit; }

void getxminm(int32_t* iset, int32_t*, double* x) { *x = slot(*iset, "getxminm").header.xmin; }
void getxmaxm(int32_t* iset, int32_t*, double* x) { *x = slot(*iset, "getxmaxm").header.xmax; }
void getq2minm(int32_t* iset, int32_t*, double* q2) {
    *q2 = slot(*iset, "getq2minm").header.q2min;
}
void getq2maxm(int32_t* iset, int32_t*, double* q2) {
    *q2 = slot(*iset, "getq2maxm").header.q2max;
}

void getalfas(int32_t* iset, double* alfas, double* Q) {
    const auto& h = slot(*iset, "getalfas").header;
    *alfas = h.alphas_ref;
    *Q = h.alphas_ref_q;
}

void listpdf(int32_t* iset, int32_t* mem, double* parameters) {
    kelvor::core::member_parameters(slot(*iset, "listpdf").header, *mem, parameters);
}

void initevolvepdf(int32_t* iset, int32_t* mem) { slot(*iset, "initevolvepdf").member = *mem; }

}  // extern "C"

namespace kelvor::core {

void member_parameters(const SetHeader& h, int member, double* parameters) {
    for (const auto& [m, values] : h.parameters) {
        if (m != member) continue;
        const std::size_t n = std::min<std::size_t>(values.size(), KELVOR_MAX_PARAMETERS);
        std::copy_n(values.begin(), n, parameters);
        return;
    }
    // A member without its own line: alpha_s at the Z mass, run from the
    // header's reference value with the set's order where that is elsewhere.
    constexpr double z_mass = 91.1876;
    if (h.alphas_ref_q == z_mass) {
        parameters[0] = h.alphas_ref;
        return;
    }
    Running r;
    r.alphas_ref = h.alphas_ref;
    r.q_ref = h.alphas_ref_q;
    r.loops = h.order_alphas + 1;
    r.masses = {h.charm_mass, h.bottom_mass, h.top_mass};
    parameters[0] = run_alphas(r, z_mass).alphas;  // NaN if it cannot be run
}

std::optional<Running> header_running(const SetHeader& h, int max_flavours) {
    if (h.order_alphas < 0 || h.order_alphas > 2) return std::nullopt;
    return Running{h.alphas_ref, h.alphas_ref_q, h.order_alphas + 1,
                   {h.charm_mass, h.bottom_mass, h.top_mass}, max_flavours};
}

}  // namespace kelvor::core
