// The family table: one line per backend key that kelvor-mkset can write.
#include "tools/set_writer.hpp"
#include "tools/writers/writers.hpp"

namespace kelvor::tools {

const std::vector<Family>& families() {
    static const std::vector<Family> table = {
        {"h1", write_h1_set, "H1 grid: 100 x 86 nodes, eight densities, single precision"},
        {"mstw", write_mstw_set, "MSTW grid with heavy-quark threshold nodes"},
    };
    return table;
}

const Family* find_family(std::string_view key) {
    for (const Family& f : families())
        if (f.key == key) return &f;
    return nullptr;
}

}  // namespace kelvor::tools
