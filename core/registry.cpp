#include "core/backend.hpp"

namespace kelvor::core {

extern const Backend h1_backend;
extern const Backend mstw_backend;

namespace {
const Backend* const registered[] = {
    &h1_backend,
    &mstw_backend,
};
}  // namespace

const Backend* find_backend(std::string_view key) {
    for (const Backend* b : registered)
        if (b->key == key) return b;
    return nullptr;
}

}  // namespace kelvor::core
