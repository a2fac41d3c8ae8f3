// The axes of the MRST and MRST QED lattice, made once when the library
// loads: ln of the nodes (at run time, as every evolve call's ln x and
// ln Q^2), the charm and bottom axes with their first node moved to the
// heavy-quark start values, and their bin tables.
#include "mrst/grid.hpp"

namespace kelvor::mrst::grid {

const Axes grid_axes =
    Axes::make(xx, qq, runtime_log, charm_offset, bottom_offset, runtime_log(emc2), runtime_log(emb2));

}  // namespace kelvor::mrst::grid
