#include "core/backend.hpp"

namespace kelvor::core {

// One descriptor per backend of the folders built (generated list).
#define KELVOR_BACKEND(name) extern const Backend name;
#include "kelvor_generated/backends.inc"
#undef KELVOR_BACKEND

namespace {
const Backend* const registered[] = {
#define KELVOR_BACKEND(name) &name,
#include "kelvor_generated/backends.inc"
#undef KELVOR_BACKEND
    nullptr,
};
}  // namespace

const Backend* find_backend(std::string_view key) {
    for (const Backend* b : registered)
        if (b != nullptr && b->key == key) return b;
    return nullptr;
}

}  // namespace kelvor::core
