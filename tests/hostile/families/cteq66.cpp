// CTEQ6.6 (cteq66read, cteq65evolve): see cteq.hpp; 8 parton codes per evolve call.
#include "tests/hostile/families/cteq.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return cteq::densities("CtQxCtq65Pdf", 8, x, Q);
}

}  // namespace

extern const Family cteq66_hostile = cteq::entry("cteq66", densities);

}  // namespace kelvor::hostile
