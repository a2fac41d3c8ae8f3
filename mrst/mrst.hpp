// The stores of the MRST and MRST QED backends, for the tests and benchmarks.
#pragma once

#include "mrst/grid.hpp"

namespace kelvor::mrst::grid {

// The store of slot nset, nullptr while the slot holds no set of the family.
const Store<6>* mrst_store(int nset);
const Store<7>* mrstqed_store(int nset);

}  // namespace kelvor::mrst::grid
