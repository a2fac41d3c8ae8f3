// The GJR08 backend's fixed lattice, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvor::cteq {

// The 118 x nodes, then the 99 Q^2 nodes (GeV^2).
std::span<const double> gjr08_lattice();

// The bytes of the table slot nset holds (0 if none).
std::size_t gjr08_table_bytes(std::int32_t nset);

}  // namespace kelvor::cteq
