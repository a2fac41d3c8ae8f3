// examples/free_format.hpp prints what the library's message writer prints:
// free-format items and lines, Fw.d and ESw.d fields, over values at the edges
// of each form (0.1 and 1e17 for the fixed form, rounding that carries into
// another digit, tiny, huge, signed zeros, NaN and infinities).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "free_format.hpp"
#include "frame/message.hpp"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> values() {
    std::vector<double> v = {0.0,     -0.0,   0.1,     -0.1,   std::nextafter(0.1, 0.0),
                             0.99999999999999999, 1.0, 9.99999999999999999e16, 1e17,
                             std::nextafter(1e17, 0.0), 123.456, -98765.4321, 1e-300, 5e-324,
                             1.7976931348623157e308, -2.5e-7, 0.0949999, 99.995, 0.0005,
                             0.00949, inf, -inf, nan, 3.0e5, 1e100, 7.0};
    for (int k = -30; k <= 30; k += 3) v.push_back(1.2345678912345678 * std::pow(10.0, k));
    return v;
}

TEST(FreeFormat, ItemsAreThoseOfTheMessageWriter) {
    for (double v : values()) EXPECT_EQ(example::real_item(v), kelvor::frame::free_real(v)) << v;
    for (std::int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1, 10140})
        EXPECT_EQ(example::integer_item(v), kelvor::frame::free_integer(v)) << v;
}

TEST(FreeFormat, FieldsAreThoseOfTheMessageWriter) {
    const struct {
        int w, d;
    } fixed[] = {{10, 7}, {5, 0}, {8, 2}, {3, 1}, {4, 3}, {20, 16}},
      scientific[] = {{10, 2}, {9, 2}, {8, 3}, {25, 17}, {6, 1}};
    for (double v : values()) {
        for (const auto& f : fixed)
            EXPECT_EQ(example::fixed_field(v, f.w, f.d), kelvor::frame::field_f(v, f.w, f.d))
                << v << " F" << f.w << "." << f.d;
        for (const auto& f : scientific)
            EXPECT_EQ(example::es_field(v, f.w, f.d), kelvor::frame::field_es(v, f.w, f.d))
                << v << " ES" << f.w << "." << f.d;
    }
}

TEST(FreeFormat, LinesJoinTheirItemsAsTheMessageWriterDoes) {
    EXPECT_EQ(example::line().text("a").text("b").integer(3).text("c").real(0.5).line(),
              kelvor::frame::message().text("a").text("b").integer(3).text("c").real(0.5).line());
    EXPECT_EQ(example::line().integer(1).integer(2).real(1e-5).line(),
              kelvor::frame::message().integer(1).integer(2).real(1e-5).line());
}

}  // namespace
