// CTEQ6: see cteq.hpp; 8 parton codes per evolve call.
#include "tests/hostile/families/cteq.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return cteq::densities("CtQxCtq6Pdf", 8, x, Q);
}

}  // namespace

extern const Family cteq6_hostile = cteq::entry("cteq6", densities);

}  // namespace kelvor::hostile
