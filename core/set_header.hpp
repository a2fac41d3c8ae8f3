// The values of a set-file header, as read before the backend's section.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelvor::core {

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
    // "prepare: all": every member's derived data (bicubic coefficients) built
    // when the set is read, not on each member's first use.
    bool prepare_all = false;
    // member -> parameters (first: alpha_s at the Z mass)
    std::vector<std::pair<int, std::vector<double>>> parameters;
};

}  // namespace kelvor::core
