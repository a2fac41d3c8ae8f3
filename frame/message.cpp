#include "frame/message.hpp"
#include "frame/thread_state.hpp"
#include "kelvor/output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvor::frame {
namespace {

std::FILE* sink = nullptr;  // nullptr: C's stdout

std::size_t width_of(int w) { return static_cast<std::size_t>(std::max(w, 0)); }

std::string stars(int w) { return std::string(width_of(w), '*'); }

// Right-aligns s in w characters; w == 0 means as wide as s.
std::string right(std::string s, int w) {
    const std::size_t n = width_of(w);
    if (s.size() < n) s.insert(0, n - s.size(), ' ');
    return s;
}

// printf rounding (exact binary value, ties to even) is what the Fortran
// runtime uses as well, so both agree digit for digit.
std::string printf_double(const char* format, int precision, double v) {
    const int n = std::snprintf(nullptr, 0, format, precision, v);
    std::string s(static_cast<std::size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, format, precision, v);
    return s;
}

// Infinity and NaN in a numeric field, as Fortran writes them: the long word
// where it fits, else the short one, else asterisks.
std::string non_finite(double v, int w) {
    if (std::isnan(v)) return (w == 0 || w >= 3) ? right("NaN", w) : stars(w);
    const std::string sign = std::signbit(v) ? "-" : "";
    const std::size_t n = width_of(w);
    if (w == 0) return sign + "Inf";
    if (n >= sign.size() + 8) return right(sign + "Infinity", w);
    if (n >= sign.size() + 3) return right(sign + "Inf", w);
    return stars(w);
}

// A number whose text may drop its leading "0" before the point when the
// field is too narrow for it (F and E editing). w == 0: the shortest form.
std::string fit(const std::string& full, const std::string& shorter, int w) {
    if (w == 0) return shorter;
    const std::size_t n = width_of(w);
    if (full.size() <= n) return right(full, w);
    if (shorter.size() <= n) return shorter;
    return stars(w);
}

// The exponent part of E / ES editing; empty if it cannot be written.
// exponent_digits == 2 is the plain form: letter, sign and two digits, or for
// a three-digit exponent the sign and three digits without the letter.
std::string exponent_part(int exponent, char letter, int exponent_digits) {
    const char sign = exponent < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(exponent));
    if (exponent_digits == 2 && digits.size() == 3) return sign + digits;
    if (exponent_digits < 1 || digits.size() > width_of(exponent_digits)) return {};
    digits.insert(0, width_of(exponent_digits) - digits.size(), '0');
    return std::string{letter, sign} + digits;
}

// The significant digits of |v| rounded to `count` digits, and the decimal
// exponent of the first one (|v| ~ d.ddd * 10^exponent).
struct Digits {
    std::string digits;
    int exponent = 0;
};
Digits significant(double v, int count) {
    if (v == 0) return {std::string(width_of(count), '0'), 0};
    const std::string s = printf_double("%.*e", count - 1, std::fabs(v));  // d.ddde+xx
    const std::size_t e = s.find('e');
    std::string digits = s.substr(0, 1);
    if (count > 1) digits += s.substr(2, e - 2);
    return {digits, std::atoi(s.c_str() + e + 1)};
}

}  // namespace

std::string free_integer(std::int32_t v) { return right(std::to_string(v), 11); }

std::string free_real(double v) {
    const double magnitude = std::fabs(v);
    if (v == 0 || (magnitude >= 0.1 && magnitude < 1e17)) {
        // 17 significant digits: as many after the point as the integer part leaves.
        const int exponent = significant(v, 17).exponent;
        return field_f(v, 20, 16 - exponent) + "     ";
    }
    return field_es(v, 25, 17, 'E', 3);
}

std::string field_i(std::int64_t v, int w) {
    std::string s = std::to_string(v);
    if (w > 0 && s.size() > width_of(w)) return stars(w);
    return right(std::move(s), w);
}

std::string field_f(double v, int w, int d) {
    if (!std::isfinite(v)) return non_finite(v, w);
    d = std::max(d, 0);
    // A negative value keeps its sign even when it rounds to zero.
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string body = printf_double("%.*f", d, std::fabs(v));
    if (d == 0) {
        // With no digits after the point the leading zero is never dropped.
        body += '.';
        return fit(sign + body, sign + body, w);
    }
    const bool leading_zero = body[0] == '0';
    return fit(sign + body, leading_zero ? sign + body.substr(1) : sign + body, w);
}

std::string field_e(double v, int w, int d, char letter, int exponent_digits) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d < 1 || w < 1) return stars(w);
    const Digits digits = significant(v, d);
    const int exponent = v == 0 ? 0 : digits.exponent + 1;  // 0.ddd form
    const std::string tail = exponent_part(exponent, letter, exponent_digits);
    if (tail.empty()) return stars(w);
    const std::string sign = std::signbit(v) ? "-" : "";
    return fit(sign + "0." + digits.digits + tail, sign + "." + digits.digits + tail, w);
}

std::string field_g(double v, int w, int d) {
    // Zero, and magnitudes that round (to d digits) into [0.1, 10^d), take
    // the fixed-point form F(w-4).(d-k) followed by four blanks, where
    // 10^(k-1) <= |v| < 10^k after rounding; everything else takes Ew.d.
    if (!std::isfinite(v) || w < 5 || d < 1) return field_e(v, w, d);
    int k = 1;  // zero is written as if 1 <= |v| < 10
    if (v != 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", d - 1, std::fabs(v));
        k = std::atoi(std::strchr(text, 'e') + 1) + 1;
    }
    if (k < 0 || k > d) return field_e(v, w, d);
    return field_f(v, w - 4, d - k) + "    ";
}

std::string field_es(double v, int w, int d, char letter, int exponent_digits) {
    if (!std::isfinite(v)) return non_finite(v, w);
    if (d < 0 || w < 1) return stars(w);
    const Digits digits = significant(v, d + 1);
    const std::string tail = exponent_part(digits.exponent, letter, exponent_digits);
    if (tail.empty()) return stars(w);
    const std::string sign = std::signbit(v) ? "-" : "";
    std::string body = sign + digits.digits.substr(0, 1) + "." + digits.digits.substr(1) + tail;
    if (body.size() > width_of(w)) return stars(w);
    return right(std::move(body), w);
}

std::string field_a(std::string_view s, int w) {
    if (w <= 0) return std::string(s);
    const std::size_t n = width_of(w);
    if (s.size() >= n) return std::string(s.substr(0, n));
    return std::string(n - s.size(), ' ') + std::string(s);
}

Message& Message::text(std::string_view s) {
    if (last_ == Last::Number) line_ += ' ';
    line_ += s;
    last_ = Last::Text;
    return *this;
}

Message& Message::integer(std::int32_t v) {
    if (last_ != Last::None) line_ += ' ';
    line_ += free_integer(v);
    last_ = Last::Number;
    return *this;
}

Message& Message::real(double v) {
    if (last_ != Last::None) line_ += ' ';
    line_ += free_real(v);
    last_ = Last::Number;
    return *this;
}

// A line without items is empty, as a Fortran WRITE without items prints it.
void Message::emit() { write_line(last_ == Last::None ? std::string_view{} : line_); }

void write_diagnostic(std::string_view what) {
    std::string line = " kelvor: ";
    line += what;
    write_line(line);
}

namespace {

// At most this many lines written before a stop go into its message.
constexpr std::size_t earlier_lines_kept = 24;

// The lines this thread keeps for a stop's message (the flags that steer
// them are in thread_flags).
struct ThreadLines {
    std::vector<std::string> latest;  // the latest message: a stop's own lines if one follows
    std::vector<std::string> earlier; // held lines written out (the call's warnings)
    std::size_t earlier_dropped = 0;  // those beyond earlier_lines_kept
};
thread_local ThreadLines lines;



void put(std::string_view line) {
    std::FILE* out = output();
    flockfile(out);
    if (!line.empty()) std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    funlockfile(out);
}

// The latest message was no stop's: written now if it was held back.
void release_latest() {
    if (!thread_flags.lines_kept) return;
    ThreadLines& t = lines;
    if (thread_flags.holding) {
        for (std::string& line : t.latest) {
            put(line);
            if (t.earlier.size() < earlier_lines_kept)
                t.earlier.push_back(std::move(line));
            else
                ++t.earlier_dropped;
        }
    }
    t.latest.clear();
}

void append_unindented(std::string& out, const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return;
    if (!out.empty()) out += '\n';
    out.append(line, first);
}

}  // namespace

MessageLog::MessageLog() : outer_(thread_flags.log) { thread_flags.log = this; }
MessageLog::~MessageLog() { thread_flags.log = outer_; }

void write_line(std::string_view line) {
    ThreadFlags& f = thread_flags;
    ThreadLines& t = lines;
    if (f.log != nullptr) {
        if (!f.log->text_.empty()) f.log->text_ += '\n';
        f.log->text_ += line;
    }
    // A line begins a message of its own unless a stop's message is being written.
    if (!f.stop_message) release_latest();
    f.lines_kept = true;
    if (f.holding) {
        t.latest.emplace_back(line);
        return;
    }
    put(line);
    // Outside a hold only the text is kept, for a stop's message; a message
    // without end (a mark no stop follows) keeps its first lines.
    if (t.latest.size() < earlier_lines_kept) t.latest.emplace_back(line);
}

void begin_stop_message() {
    release_latest();
    thread_flags.stop_message = true;
}

void forget_kept_lines();

std::string take_stop_message(int status) {
    ThreadLines& t = lines;
    std::string text;
    for (const std::string& line : t.latest) append_unindented(text, line);
    if (text.empty()) text = "stopped with status " + std::to_string(status);
    for (const std::string& line : t.earlier) append_unindented(text, line);
    if (t.earlier_dropped > 0)
        text += "\n(and " + std::to_string(t.earlier_dropped) + " lines more)";
    forget_kept_lines();
    thread_flags.stop_message = false;
    return text;
}

void forget_kept_lines() {
    ThreadLines& t = lines;
    t.latest.clear();
    t.earlier.clear();
    t.earlier_dropped = 0;
    thread_flags.lines_kept = false;
}

void write_kept_lines() {
    release_latest();
    forget_kept_lines();
}

void set_output(std::FILE* s) { sink = s; }

std::FILE* output() { return sink != nullptr ? sink : stdout; }

}  // namespace kelvor::frame

extern "C" void kelvor_set_output(FILE* sink) { kelvor::frame::set_output(sink); }
