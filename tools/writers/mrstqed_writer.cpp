// The MRST QED section: the MRST section (mrst_writer.cpp) with the photon as
// a ninth field on every line. Options as for the MRST sets.
#include "tools/set_writer.hpp"

namespace kelvor::tools {

void write_mrst_lattice_set(const ReferenceModel& reference, const SetOptions& options, SetFile& file,
                            bool photon);

void write_mrstqed_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_mrst_lattice_set(model, options, file, true);
}

extern const Family mrstqed_family{"mrstqed", write_mrstqed_set,
                                   "MRST QED grid: the MRST lattice with a photon"};

}  // namespace kelvor::tools
