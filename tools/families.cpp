// The family table: one entry per backend key that kelvor-mkset can write,
// generated from the backend folders built; each writer defines its entry.
#include "tools/set_writer.hpp"

namespace kelvor::tools {

#define KELVOR_FAMILY(name) extern const Family name;
#include "kelvor_generated/families.inc"
#undef KELVOR_FAMILY

const std::vector<Family>& families() {
    static const std::vector<Family> table = {
#define KELVOR_FAMILY(name) name,
#include "kelvor_generated/families.inc"
#undef KELVOR_FAMILY
    };
    return table;
}

const Family* find_family(std::string_view key) {
    for (const Family& f : families())
        if (f.key == key) return &f;
    return nullptr;
}

}  // namespace kelvor::tools
