// The A02M section: the ABKM09 section (abkm09_writer.cpp) for members
// 0..17. The densities are written as they are; the backend divides out its
// large-x factors itself. Every set holds members 0..17; --members up to 17
// is accepted and changes nothing.
#include <string_view>

#include "tools/set_writer.hpp"

namespace kelvor::tools {

// Defined with the ABKM09 writer, which the A02M folder builds with.
void write_spline_table_set(const ReferenceModel& model, const SetOptions& options, SetFile& file,
                            std::string_view key, std::string_view label, int npar,
                            std::string_view kind, double q2min);

namespace {
void write_a02m_set(const ReferenceModel& model, const SetOptions& options, SetFile& file) {
    write_spline_table_set(model, options, file, "a02m", "A02M", 17, "A02M-type spline table", 0.8);
}
}  // namespace

extern const Family a02m_family{
    "a02m", write_a02m_set,
    "A02M table: alpha_s and nine densities, members 0..17, 98 x 20 built-in nodes"};

}  // namespace kelvor::tools
