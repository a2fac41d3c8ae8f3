// A backend as the core sees it: the key of the set-file header, and its five
// operations behind one uniform signature each. Every backend folder ends with
// one such descriptor; the registry is the list of them.
#pragma once

#include <cstdint>
#include <memory>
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
    // What the backend holds for slot nset, moved out of its reach (the slot
    // then holds nothing of this family), and its way back. The core sets a
    // slot's state aside before a load into it and puts it back if the load
    // stops; dropping what was set aside releases it. Everything the backend
    // keeps per slot goes with it, its entries of shared blocks included.
    // nullptr: the backend holds nothing per slot.
    std::shared_ptr<void> (*set_aside)(std::int32_t nset) = nullptr;
    void (*put_back)(std::int32_t nset, std::shared_ptr<void> kept) = nullptr;
};

// The registered backends; nullptr for an unknown key.
const Backend* find_backend(std::string_view key);

}  // namespace kelvor::core
