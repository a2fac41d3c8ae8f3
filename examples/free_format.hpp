// The example programs' printing, with <cstdio> alone, in the layout of the
// library's own message lines (so that what a program prints and what the
// library prints in between look alike):
// - a free-format line: a blank, then the items; a number is set off from
//   what precedes it by one blank, two texts in a row are joined; an integer
//   takes 11 characters, a double 25 (fixed point with 17 significant digits
//   in 20 characters and 5 blanks when 0.1 <= |v| < 1e17 or v = 0, otherwise
//   d.ddddddddddddddddd E+eee, right-aligned); a line without items is empty;
// - fixed-layout fields as the Fortran edit descriptors Fw.d and ESw.d.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace example {

inline std::string right_aligned(const std::string& s, int w) {
    const std::size_t n = static_cast<std::size_t>(w);
    return s.size() < n ? std::string(n - s.size(), ' ') + s : s;
}

// NaN and infinities in a field of w characters: the long word where it fits,
// else the short one, else asterisks.
inline std::string non_finite_field(double v, int w) {
    const std::string sign = !std::isnan(v) && std::signbit(v) ? "-" : "";
    const std::size_t n = static_cast<std::size_t>(w);
    if (std::isnan(v)) return n >= 3 ? right_aligned("NaN", w) : std::string(n, '*');
    if (n >= sign.size() + 8) return right_aligned(sign + "Infinity", w);
    if (n >= sign.size() + 3) return right_aligned(sign + "Inf", w);
    return std::string(n, '*');
}

inline std::string printed(const char* format, int precision, double v) {
    char text[512];
    std::snprintf(text, sizeof text, format, precision, v);
    return text;
}

// Fw.d: d digits after the point; the leading 0 of |v| < 1 is dropped when the
// field is too narrow for it, and a field too narrow still is asterisks.
inline std::string fixed_field(double v, int w, int d) {
    if (!std::isfinite(v)) return non_finite_field(v, w);
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string body = printed("%.*f", d, std::fabs(v));
    if (d == 0) body += '.';
    const std::string full = sign + body;
    const std::string shorter = d > 0 && body[0] == '0' ? sign + body.substr(1) : full;
    const std::size_t n = static_cast<std::size_t>(w);
    if (full.size() <= n) return right_aligned(full, w);
    if (shorter.size() <= n) return shorter;
    return std::string(n, '*');
}

// d.ddd with `digits` digits after the point and the exponent of
// `exponent_digits` digits after its letter and sign; an exponent that needs
// more is asterisks, except that for two digits a three-digit exponent is
// written as its sign and digits without the letter.
inline std::string scientific_field(double v, int w, int digits, int exponent_digits) {
    if (!std::isfinite(v)) return non_finite_field(v, w);
    const std::string text = printed("%.*e", digits, std::fabs(v));  // d.ddde+xx
    const std::size_t e = text.find('e');
    const int exponent = v == 0 ? 0 : std::atoi(text.c_str() + e + 1);
    std::string figures = std::to_string(std::abs(exponent));
    std::string tail = exponent < 0 ? "-" : "+";
    if (exponent_digits == 2 && figures.size() == 3) {
        tail += figures;
    } else {
        if (figures.size() > static_cast<std::size_t>(exponent_digits))
            return std::string(static_cast<std::size_t>(w), '*');
        figures.insert(0, static_cast<std::size_t>(exponent_digits) - figures.size(), '0');
        tail = "E" + tail + figures;
    }
    const std::string body = (std::signbit(v) ? "-" : "") + text.substr(0, e) + tail;
    if (body.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
    return right_aligned(body, w);
}

// ESw.d
inline std::string es_field(double v, int w, int d) { return scientific_field(v, w, d, 2); }

inline std::string integer_item(std::int32_t v) { return right_aligned(std::to_string(v), 11); }

inline std::string real_item(double v) {
    const double magnitude = std::fabs(v);
    if (v == 0 || (magnitude >= 0.1 && magnitude < 1e17)) {
        // 17 significant digits: as many after the point as the integer part leaves
        const std::string rounded = printed("%.*e", 16, magnitude);
        const int exponent = v == 0 ? 0 : std::atoi(rounded.c_str() + rounded.find('e') + 1);
        return fixed_field(v, 20, exponent > 16 ? 0 : 16 - exponent) + "     ";
    }
    return scientific_field(v, 25, 17, 3);
}

inline void print_line(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// One free-format line, built item by item and printed by print().
class Line {
public:
    Line& text(const std::string& s) {
        if (last_ == Last::Number) line_ += ' ';
        line_ += s;
        last_ = Last::Text;
        return *this;
    }
    Line& integer(std::int32_t v) { return number(integer_item(v)); }
    Line& real(double v) { return number(real_item(v)); }
    void print() const { print_line(last_ == Last::None ? std::string() : line_); }
    const std::string& line() const { return line_; }

private:
    enum class Last { None, Text, Number };
    Line& number(const std::string& item) {
        if (last_ != Last::None) line_ += ' ';
        line_ += item;
        last_ = Last::Number;
        return *this;
    }
    std::string line_ = " ";
    Last last_ = Last::None;
};

inline Line line() { return Line{}; }

}  // namespace example
