#include "core/backend.hpp"

namespace kelvor::core {

extern const Backend h1_backend;
#ifdef KELVOR_WITH_MSTW
extern const Backend mstw_backend;
#endif

namespace {
const Backend* const registered[] = {
    &h1_backend,
#ifdef KELVOR_WITH_MSTW
    &mstw_backend,
#endif
};
}  // namespace

const Backend* find_backend(std::string_view key) {
    for (const Backend* b : registered)
        if (b->key == key) return b;
    return nullptr;
}

}  // namespace kelvor::core
