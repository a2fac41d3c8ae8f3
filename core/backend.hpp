// A backend as the core sees it: the key of the set-file header, and its five
// operations behind one uniform signature each. Every backend folder ends with
// one such descriptor; the registry is the list of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvor::core {

struct Backend {
    std::string_view key;                       // "h1", "mstw", ...
    void (*read)(std::int32_t* nset);
    void (*init)(std::int32_t* nset);           // wraps the family's own init arguments
    void (*pdf)(std::int32_t* mem);
    // photon may be null for families without one; they leave it untouched
    void (*evolve)(double* x, double* Q, double* f, double* photon);
    double (*alfa)(double* Q);
    bool has_photon = false;
    bool member_from_name_block = false;        // NNPDF: NAME.mem is set before each call
    // Frees what the backend holds for a slot, when a set of another family
    // is loaded into it (nullptr: the backend holds nothing per slot).
    void (*release)(std::int32_t* nset) = nullptr;
};

// The registered backends; nullptr for an unknown key.
const Backend* find_backend(std::string_view key);

}  // namespace kelvor::core
