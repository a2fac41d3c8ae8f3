// CTEQ6.5S (cteq65read, cteq65sevolve): see cteq.hpp; 9 parton codes per evolve call.
#include "tests/hostile/families/cteq.hpp"

namespace kelvor::hostile {
namespace {

Outcome densities(const Family&, int, double x, double Q) {
    return cteq::densities("CtQxCtq65Pdf", 9, x, Q);
}

}  // namespace

extern const Family cteq65s_hostile = cteq::entry("cteq65s", densities);

}  // namespace kelvor::hostile
