// CTEQ6.5C (cteq65cread, cteq65cevolve): see cteq.hpp; 10 parton codes per evolve call.
#include "tests/hostile/families/cteq.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return cteq::densities("CtQxCtq65Pdf", 10, x, Q);
}

}  // namespace

extern const Family cteq65c_hostile = cteq::entry("cteq65c", densities);

}  // namespace kelvor::hostile
