// The core's three slots: what the set-file header said, which backend reads
// the set, and the member last selected.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/backend.hpp"

namespace kelvor::core {

constexpr int slot_count = 3;

// The values of a set-file header (defaults where a key is absent).
struct SetHeader {
    std::string name;
    std::string backend;
    int backend_line = 0;       // the header line that names it
    std::vector<std::string> description;
    int order_pdf = 1;
    int order_alphas = 1;
    double q2fit = 1.0;
    double alphas_ref = 0.118;
    double alphas_ref_q = 91.1876;
    double lambda4 = 0.0;
    double lambda5 = 0.0;
    double charm_mass = 1.4;
    double bottom_mass = 4.75;
    double top_mass = 175.0;
    double xmin = 1e-6, xmax = 1.0;
    double q2min = 1.0, q2max = 1e9;
    // How the members give the uncertainty: "hessian" (members 2k-1, 2k are
    // the two directions of eigenvector k), "symmhessian" (one member per
    // eigenvector), "replicas", "none"; and the confidence level in per cent.
    std::string errors = "none";
    double errors_cl = 68.0;
    // member -> parameters (first: alpha_s at the Z mass)
    std::vector<std::pair<int, std::vector<double>>> parameters;
};

struct Slot {
    bool loaded = false;
    std::string file;          // resolved path of the set file
    SetHeader header;
    const Backend* backend = nullptr;
    std::int32_t member = 0;   // recorded by setnmem
};

// Slot n (1..3); a number outside that range is a fatal stop naming the call.
Slot& slot(int nset, const char* caller);
// The slot of the call in progress (getnset).
int current_slot();
void set_current_slot(int nset);
// The slot the calls without a slot argument address (initpdf, evolvepdf,
// alphaspdf, ...): 1, or the place of the set pdfset selected last.
int default_slot();
void set_default_slot(int nset);

}  // namespace kelvor::core
