// CTEQ6.5 (cteq65read, cteq65evolve): see cteq.hpp; 8 parton codes per evolve call.
#include "tests/hostile/families/cteq.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return cteq::densities("CtQxCtq65Pdf", 8, x, Q);
}

}  // namespace

extern const Family cteq65_hostile = cteq::entry("cteq65", densities);

}  // namespace kelvor::hostile
