// The set-file record reader: free-format and fixed-layout read statements.
//
// The content is read through a window of a few MB (Reader::default_window)
// that moves on past the lines statements have read: a statement reads one
// whole line at a time, and a line that goes on past the window's end is moved
// to its start and completed there, so every rule below sees whole lines
// wherever the window's edge falls.
//
// Both modes work on the bytes of the content with std::from_chars. Each has a
// fast path for the plain numbers that make up nearly all of a set file (a
// value that from_chars takes whole and that needs no rule of its own); every
// other value goes through the full rules (parse_real / parse_int below), which
// rewrite the value as "[-]DIGITSeEXP" and hand that to from_chars, so the
// result is the correctly rounded double or float of the decimal text (floats
// are parsed as floats, never through a double).
//
// Where the gfortran runtime and our reading rules differ, our rules hold:
// - a semicolon is not a value separator (gfortran 12 takes it as one);
// - only the exponent letters E, e, D, d (or a sign alone) are taken; gfortran
//   also takes Q; Infinity and NaN are not numbers here;
// - a value that does not fit its item (1e400 for a double, 2147483648 for an
//   integer, 3.5e38 for a float) is a reading failure; a value too small for
//   the item reads as a zero of its sign;
// - in a fixed-layout field, a sign, a point or an exponent with no digits is
//   a reading failure (gfortran reads some of them as zero), and a comma does
//   not end a numeric field early;
// - a field of a layout with one digit before the point (Field::one_digit:
//   Ew.d or Dw.d under 1P, ESw.d) without an exponent is divided by 10;
//   gfortran does this for 1PEw.d but not for ESw.d. Other real fields (a
//   plain Ew.d included) take such a value as written, as gfortran does.
// A text field Aw with w larger than the item takes the rightmost characters
// of the field, as Fortran does (our rules leave it open).
#include "frame/reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "frame/message.hpp"
#include "frame/stop.hpp"

namespace kelvor::frame {

namespace {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10u; }
// Blanks of the free format (a carriage return before the line end is not
// part of the line anyway).
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// Ends a bare free-format value (besides the end of the line).
inline bool ends_value(char c) {
    return c == ' ' || c == ',' || c == '/' || c == '\t' || c == '\r';
}

enum class Num : std::uint8_t { ok, invalid, overflow, mismatch };

// A character buffer on the stack for ordinary numbers, on the heap beyond.
class Scratch {
public:
    void push(char c) {
        if (n_ < sizeof small_) {
            small_[n_++] = c;
            return;
        }
        if (n_ == sizeof small_) big_.assign(small_, n_);
        big_.push_back(c);
        ++n_;
    }
    const char* data() const { return n_ <= sizeof small_ ? small_ : big_.data(); }
    std::size_t size() const { return n_; }

private:
    char small_[128];
    std::string big_;
    std::size_t n_ = 0;
};

// The full real syntax: [sign] digits [. digits] [exponent], where the
// exponent is a letter E e D d with an optional sign, or a sign alone, followed
// by digits. In fixed mode blanks anywhere are ignored, an all-blank text is
// zero, a mantissa without a point has `decimals` implied fraction digits, and
// a scientific field without an exponent is divided by 10.
template <class T>
Num parse_real(const char* s, const char* e, bool fixed, int decimals, bool scientific, T& out) {
    const char* i = s;
    auto skip = [&] {
        if (fixed)
            while (i < e && *i == ' ') ++i;
    };
    skip();
    if (i == e) {
        if (!fixed) return Num::invalid;
        out = T(0);
        return Num::ok;
    }
    bool neg = false;
    if (*i == '+' || *i == '-') {
        neg = *i == '-';
        ++i;
    }
    Scratch text;
    if (neg) text.push('-');
    std::int64_t count = 0, frac = 0, kept = 0;
    bool point = false;
    for (;;) {
        skip();
        if (i == e) break;
        const char c = *i;
        if (is_digit(c)) {
            ++count;
            if (point) ++frac;
            if (kept != 0 || c != '0') {
                text.push(c);
                ++kept;
            }
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    if (count == 0) return Num::invalid;
    bool has_exp = false;
    std::int64_t ex = 0;
    if (i < e) {
        const char c = *i;
        bool eneg = false;
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            has_exp = true;
            ++i;
            skip();
            if (i < e && (*i == '+' || *i == '-')) {
                eneg = *i == '-';
                ++i;
            }
        } else if (c == '+' || c == '-') {
            has_exp = true;
            eneg = c == '-';
            ++i;
        }
        if (has_exp) {
            int digits = 0;
            for (;;) {
                skip();
                if (i == e || !is_digit(*i)) break;
                if (ex < 1000000000) ex = ex * 10 + (*i - '0');
                ++digits;
                ++i;
            }
            if (digits == 0) return Num::invalid;
            if (eneg) ex = -ex;
        }
    }
    if (i != e) return Num::invalid;
    if (kept == 0) {
        out = neg ? -T(0) : T(0);
        return Num::ok;
    }
    std::int64_t e10 = ex - (point ? frac : (fixed ? decimals : 0));
    if (fixed && scientific && !has_exp) e10 -= 1;
    text.push('e');
    char eb[24];
    const auto [eend, eec] = std::to_chars(eb, eb + sizeof eb, e10);
    (void)eec;
    for (const char* q = eb; q < eend; ++q) text.push(*q);
    T v;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc()) {
        out = v;
        return Num::ok;
    }
    if (ec == std::errc::result_out_of_range) {
        // The leading digit stands at 10^(kept - 1 + e10).
        if (kept - 1 + e10 < 0) {
            out = neg ? -T(0) : T(0);
            return Num::ok;
        }
        return Num::overflow;
    }
    return Num::invalid;
}

// [sign] digits, into 32 bits; fixed mode ignores blanks and reads blank as 0.
Num parse_int(const char* s, const char* e, bool fixed, std::int32_t& out) {
    const char* i = s;
    auto skip = [&] {
        if (fixed)
            while (i < e && *i == ' ') ++i;
    };
    skip();
    if (i == e) {
        if (!fixed) return Num::invalid;
        out = 0;
        return Num::ok;
    }
    bool neg = false;
    if (*i == '+' || *i == '-') {
        neg = *i == '-';
        ++i;
    }
    std::uint64_t v = 0;
    int digits = 0;
    for (;;) {
        skip();
        if (i == e || !is_digit(*i)) break;
        if (v <= 0xFFFFFFFFull) v = v * 10 + static_cast<unsigned>(*i - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || i != e) return Num::invalid;
    if (v > (neg ? 2147483648ull : 2147483647ull)) return Num::overflow;
    out = neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    return Num::ok;
}

// Free-format fast paths: the value starts at p; from_chars must take it whole
// (up to a separator or the line end). A leading '+', an exponent letter D or a
// sign-only exponent, a repeat count, a value too large or too small: not here.
inline bool fast_free_real(const char*& p, const char* end, double& out) {
    const char c = *p;
    if (!(is_digit(c) || c == '.' || (c == '-' && p + 1 < end && (is_digit(p[1]) || p[1] == '.'))))
        return false;
    double v;
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || (ptr != end && !ends_value(*ptr))) return false;
    out = v;
    p = ptr;
    return true;
}

inline bool fast_free_int(const char*& p, const char* end, std::int32_t& out) {
    const char c = *p;
    if (!(is_digit(c) || (c == '-' && p + 1 < end && is_digit(p[1])))) return false;
    std::int32_t v;
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || (ptr != end && !ends_value(*ptr))) return false;
    out = v;
    p = ptr;
    return true;
}

// The common forms from_chars does not take, without blanks in them: a
// leading '+', the exponent letter D or d, or a sign-only exponent. They are
// rewritten into a buffer with the letter e and handed to from_chars, which
// must take the whole text; anything else goes on to parse_real.
template <class T>
inline bool medium_real(const char* q, const char* r, T& out) {
    const bool plus = q < r && *q == '+';
    if (plus) ++q;
    const std::size_t n = static_cast<std::size_t>(r - q);
    if (n == 0 || n > 60) return false;
    const char c0 = *q;
    if (!(is_digit(c0) || c0 == '.' || (!plus && c0 == '-' && n > 1 && (is_digit(q[1]) || q[1] == '.'))))
        return false;
    char buf[72];
    std::size_t k = 0;
    bool exp = false;
    for (const char* t = q; t < r; ++t) {
        const char c = *t;
        if (c == 'D' || c == 'd') {
            if (exp) return false;
            buf[k++] = 'e';
            exp = true;
        } else if ((c == '+' || c == '-') && k > 0 && !exp && (is_digit(buf[k - 1]) || buf[k - 1] == '.')) {
            buf[k++] = 'e';
            buf[k++] = c;
            exp = true;
        } else {
            exp |= c == 'e' || c == 'E';
            buf[k++] = c;
        }
    }
    T v;
    const auto [ptr, ec] = std::from_chars(buf, buf + k, v);
    if (ec != std::errc() || ptr != buf + k) return false;
    out = v;
    return true;
}

// Whether a text that from_chars took whole ends with an exponent e[sign]digits.
inline bool ends_with_exponent(const char* q, const char* r) {
    const char* t = r;
    while (t > q && is_digit(t[-1])) --t;
    if (t > q && (t[-1] == '+' || t[-1] == '-')) --t;
    return t > q && (t[-1] | 0x20) == 'e';
}

// A real fixed-layout field [fs, fe) (the line's part of it; the rest is
// blanks). Fast path: blanks only around the value, a decimal point, and an
// exponent where the layout is scientific.
template <class T>
inline Num fixed_real(const Field& f, const char* fs, const char* fe, T& out) {
    const char* q = fs;
    while (q < fe && *q == ' ') ++q;
    if (q == fe) {
        out = T(0);
        return Num::ok;
    }
    const char* r = fe;
    while (r[-1] == ' ') --r;
    const char c = *q;
    if (is_digit(c) || c == '.' || (c == '-' && q + 1 < r && (is_digit(q[1]) || q[1] == '.'))) {
        T v;
        const auto [ptr, ec] = std::from_chars(q, r, v);
        if (ec == std::errc() && ptr == r) {
            // Digits, a point and an exponent e only. Implied decimals and the
            // division by 10 need the full rules.
            const bool point = std::memchr(q, '.', static_cast<std::size_t>(r - q)) != nullptr;
            if (point && (!f.one_digit || ends_with_exponent(q, r))) {
                out = v;
                return Num::ok;
            }
            return parse_real(q, r, true, f.decimals, f.one_digit, out);
        }
    }
    // A leading '+', D or a sign-only exponent, without blanks inside.
    bool point = false, exp = false;
    for (const char* t = q; t < r; ++t) {
        const char ch = *t;
        if (ch == ' ') return parse_real(q, r, true, f.decimals, f.one_digit, out);
        point |= ch == '.';
        const char lower = static_cast<char>(ch | 0x20);
        exp |= lower == 'e' || lower == 'd' ||
               ((ch == '+' || ch == '-') && t > q && (is_digit(t[-1]) || t[-1] == '.'));
    }
    if (point && (exp || !f.one_digit) && medium_real(q, r, out)) return Num::ok;
    return parse_real(q, r, true, f.decimals, f.one_digit, out);
}

void store_text(char* d, std::size_t size, std::string_view v) {
    const std::size_t k = std::min(v.size(), size);
    if (k != 0) std::memcpy(d, v.data(), k);
    if (size > k) std::memset(d + k, ' ', size - k);
}

// A text field of width w whose first (fe - fs) characters are on the line and
// the rest blanks: a field at least as wide as the item gives its rightmost
// characters, a narrower one is padded with blanks.
void store_field_text(char* d, std::size_t size, const char* fs, const char* fe, std::size_t w) {
    const std::size_t have = static_cast<std::size_t>(fe - fs);
    const std::size_t from = w >= size ? w - size : 0;
    const std::size_t take = std::min(size, w);
    for (std::size_t k = 0; k < take; ++k) {
        const std::size_t o = from + k;
        d[k] = o < have ? fs[o] : ' ';
    }
    if (size > take) std::memset(d + take, ' ', size - take);
}

// What a failure shows of the input: printable, at most 60 characters.
std::string shown(std::string_view s) {
    constexpr std::size_t limit = 60;
    std::string out;
    const std::size_t n = std::min(s.size(), limit);
    out.reserve(n + 3);
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
    if (s.size() > limit) out += "...";
    return out;
}

std::string of_items(std::size_t i, std::size_t n) {
    return "item " + std::to_string(i + 1) + " of " + std::to_string(n);
}

const char* free_kind_name(FreeItem::Kind k) {
    switch (k) {
        case FreeItem::Kind::Integer: return "an integer";
        case FreeItem::Kind::Real: return "a real";
        case FreeItem::Kind::Character: return "a text";
    }
    return "a value";
}

const char* fixed_kind_name(FixedItem::Kind k) {
    switch (k) {
        case FixedItem::Kind::Integer: return "an integer";
        case FixedItem::Kind::Real: return "a real";
        case FixedItem::Kind::Float: return "a single-precision real";
        case FixedItem::Kind::Character: return "a text";
    }
    return "a value";
}

const char* field_kind_name(Field::Kind k) {
    switch (k) {
        case Field::Kind::Real: return "a real";
        case Field::Kind::Integer: return "an integer";
        case Field::Kind::Character: return "a text";
        case Field::Kind::Skip: return "a skip";
    }
    return "a";
}

const char* range_name(const char* kind) {
    if (std::strcmp(kind, "an integer") == 0) return "an integer within 32 bits";
    if (std::strcmp(kind, "a single-precision real") == 0)
        return "a single-precision real within its range";
    return "a real within the range of a double";
}

struct Line {
    const char* begin;
    const char* end;   // end of the line's characters (before "\n" or "\r\n")
    const char* next;  // start of the next line, or the end of the content
};

inline Line line_of(const char* begin, const char* end, const char* next) {
    if (end > begin && end[-1] == '\r') --end;
    return Line{begin, end, next};
}

// The items of a fixed-layout statement of one kind (double or float).
template <class T>
struct ArrayTarget {
    std::span<T> out;
    std::size_t width(std::size_t, const Field& f) const { return static_cast<std::size_t>(f.width); }
    Num store(std::size_t i, const Field& f, const char* fs, const char* fe, std::size_t) const {
        if (f.kind != Field::Kind::Real) return Num::mismatch;
        return fixed_real(f, fs, fe, out[i]);
    }
    const char* kind(std::size_t) const {
        return sizeof(T) == sizeof(float) ? "a single-precision real" : "a real";
    }
};

struct ItemsTarget {
    std::span<const FixedItem> items;
    std::size_t width(std::size_t i, const Field& f) const {
        if (f.kind == Field::Kind::Character && f.width == 0)
            return items[i].kind == FixedItem::Kind::Character ? items[i].size : 0;
        return static_cast<std::size_t>(f.width);
    }
    Num store(std::size_t i, const Field& f, const char* fs, const char* fe, std::size_t w) const {
        const FixedItem& it = items[i];
        switch (it.kind) {
            case FixedItem::Kind::Integer:
                if (f.kind != Field::Kind::Integer) return Num::mismatch;
                return parse_int(fs, fe, true, *static_cast<std::int32_t*>(it.target));
            case FixedItem::Kind::Real:
                if (f.kind != Field::Kind::Real) return Num::mismatch;
                return fixed_real(f, fs, fe, *static_cast<double*>(it.target));
            case FixedItem::Kind::Float:
                if (f.kind != Field::Kind::Real) return Num::mismatch;
                return fixed_real(f, fs, fe, *static_cast<float*>(it.target));
            case FixedItem::Kind::Character:
                if (f.kind != Field::Kind::Character) return Num::mismatch;
                store_field_text(static_cast<char*>(it.target), it.size, fs, fe, w);
                return Num::ok;
        }
        return Num::mismatch;
    }
    const char* kind(std::size_t i) const { return fixed_kind_name(items[i].kind); }
};

Reader* current_channel = nullptr;

}  // namespace

struct ReaderAccess {
    // The window: statements hold pointers into it only while they read the
    // line those point into, and the window moves on only past lines already
    // read, so it never needs to hold more than one line.
    static char* data(Reader& r) { return r.window_.data(); }
    static const char* window_end(Reader& r) { return r.window_.data() + r.end_; }

    [[noreturn]] static void read_failed(const Reader& r, int err) {
        write_diagnostic("cannot read set file " + r.path_ + ": " + std::strerror(err));
        stop();
    }

    // Takes bytes from the source after the window's content, until the
    // window is full or the source has no more.
    static void fill(Reader& r) {
        char* base = r.window_.data();
        const std::size_t capacity = r.window_.size();
        while (r.end_ < capacity && !r.source_done_) {
            if (r.file_.fd < 0) {
                const std::size_t k = std::min(capacity - r.end_, r.text_.size() - r.text_taken_);
                if (k != 0) std::memcpy(base + r.end_, r.text_.data() + r.text_taken_, k);
                r.end_ += k;
                r.text_taken_ += k;
                if (r.text_taken_ == r.text_.size()) {
                    r.source_done_ = true;
                    std::string().swap(r.text_);  // all of it is in the window
                }
                continue;
            }
            const ssize_t k = ::read(r.file_.fd, base + r.end_, capacity - r.end_);
            if (k > 0) {
                r.end_ += static_cast<std::size_t>(k);
            } else if (k == 0) {
                r.source_done_ = true;
                r.file_.close();
            } else if (errno != EINTR) {
                read_failed(r, errno);
            }
        }
    }

    // The content is consumed up to `next`, the start of line `line`; a
    // window consumed to its end takes the next bytes of the source.
    static void consume(Reader& r, const char* next, int line) {
        r.pos_ = static_cast<std::size_t>(next - r.window_.data());
        r.line_ = line;
        if (r.pos_ == r.end_ && !r.source_done_) {
            r.pos_ = r.end_ = 0;
            fill(r);
        }
    }

    // The line that starts at p (inside the window's content), whole.
    static Line line_at(Reader& r, const char* p) {
        const char* stop = window_end(r);
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
        if (nl != nullptr) return line_of(p, nl, nl + 1);
        if (r.source_done_) return line_of(p, stop, stop);
        return line_across(r, p);
    }

    // A line that goes on past the window: it moves to the window's start
    // (what came before it has been read), and the rest of it is read after
    // it; the window widens for a line longer than it.
    [[gnu::noinline]] static Line line_across(Reader& r, const char* p) {
        char* base = r.window_.data();
        const std::size_t at = static_cast<std::size_t>(p - base);
        const std::size_t keep = r.end_ - at;
        std::memmove(base, p, keep);
        r.pos_ = r.pos_ > at ? r.pos_ - at : 0;
        r.end_ = keep;
        for (;;) {
            if (r.end_ == r.window_.size()) r.window_.resize(2 * r.window_.size());
            const std::size_t searched = r.end_;  // no line end before this
            fill(r);
            base = r.window_.data();
            const char* stop = base + r.end_;
            const char* nl = static_cast<const char*>(
                std::memchr(base + searched, '\n', r.end_ - searched));
            if (nl != nullptr) return line_of(base, nl, nl + 1);
            if (r.source_done_) return line_of(base, stop, stop);
        }
    }

    // The line after ln into ln; false at the end of the content.
    static bool following(Reader& r, Line& ln) {
        if (ln.next != window_end(r)) {
            ln = line_at(r, ln.next);
            return true;
        }
        if (r.source_done_) return false;
        r.pos_ = r.end_ = 0;
        fill(r);
        if (r.end_ == 0) return false;
        ln = line_at(r, data(r));
        return true;
    }

    // Records a failure; the reader resumes at `resume` as line `next_line`.
    static bool failed(Reader& r, ReadFailure* f, int line, std::string expected,
                       std::string_view found, bool eof, const char* resume, int next_line) {
        if (f != nullptr) {
            f->line = line;
            f->expected = std::move(expected);
            f->found = eof ? std::string() : shown(found);
            f->end_of_file = eof;
        }
        consume(r, resume, next_line);
        return false;
    }

    static bool skip(Reader& r, ReadFailure* f) {
        if (r.at_end())
            return failed(r, f, r.line_, "a line (a statement of no items)", {}, true, window_end(r), r.line_);
        const Line ln = line_at(r, data(r) + r.pos_);
        consume(r, ln.next, r.line_ + 1);
        return true;
    }

    static bool free(Reader& r, std::span<const FreeItem> items, ReadFailure* f) {
        if (items.empty()) return skip(r, f);
        const std::size_t n = items.size();
        auto expect = [&](std::size_t i) {
            return std::string(free_kind_name(items[i].kind)) + " for " + of_items(i, n);
        };
        if (r.at_end()) return failed(r, f, r.line_, expect(0), {}, true, window_end(r), r.line_);

        Line ln = line_at(r, data(r) + r.pos_);
        int line = r.line_;
        const char* p = ln.begin;
        bool after_comma = true;  // a comma at the start is a null value
        std::size_t i = 0;
        std::string quoted;
        while (i < n) {
            // The start of the next value: blanks and line ends are separators,
            // a comma is one unless it follows another (a null value).
            char ch;
            for (;;) {
                while (p < ln.end && is_blank(*p)) ++p;
                if (p == ln.end) {
                    if (!following(r, ln))
                        return failed(r, f, line, expect(i), {}, true, window_end(r), line + 1);
                    ++line;
                    p = ln.begin;
                    continue;
                }
                ch = *p;
                if (ch != ',') break;
                ++p;
                if (after_comma && ++i == n) goto done;
                after_comma = true;
            }
            if (ch == '/') break;  // the statement ends; the other items are unchanged
            after_comma = false;

            {
                const FreeItem& it = items[i];
                if (it.kind == FreeItem::Kind::Real) {
                    if (fast_free_real(p, ln.end, *static_cast<double*>(it.target))) {
                        ++i;
                        continue;
                    }
                } else if (it.kind == FreeItem::Kind::Integer) {
                    if (fast_free_int(p, ln.end, *static_cast<std::int32_t*>(it.target))) {
                        ++i;
                        continue;
                    }
                }
            }

            if (items[i].kind == FreeItem::Kind::Real) {
                const char* v = p;
                while (v < ln.end && !ends_value(*v)) ++v;
                if (medium_real(p, v, *static_cast<double*>(items[i].target))) {
                    p = v;
                    ++i;
                    continue;
                }
            }

            // The general value: an optional repeat count r*, then a value or
            // nothing (r null values).
            std::size_t count = 1;
            {
                const char* t = p;
                while (t < ln.end && is_digit(*t)) ++t;
                if (t > p && t < ln.end && *t == '*') {
                    std::uint64_t rep = 0;
                    for (const char* q = p; q < t; ++q)
                        rep = std::min<std::uint64_t>(rep * 10 + static_cast<unsigned>(*q - '0'), 1u << 30);
                    if (rep == 0) {
                        const char* v = t;
                        while (v < ln.end && !ends_value(*v)) ++v;
                        return failed(r, f, line, "a repeat count of at least 1 for " + of_items(i, n),
                                      std::string_view(p, static_cast<std::size_t>(v - p)), false,
                                      ln.next, line + 1);
                    }
                    p = t + 1;
                    count = static_cast<std::size_t>(std::min<std::uint64_t>(rep, n - i));
                    if (p == ln.end || ends_value(*p)) {
                        i += count;
                        continue;
                    }
                }
            }

            // The value: a quoted text (for a text item) or a bare run of
            // characters up to a separator or the line end.
            bool is_quoted = false;
            std::string_view token;
            if ((*p == '\'' || *p == '"') && items[i].kind == FreeItem::Kind::Character) {
                is_quoted = true;
                const char q = *p++;
                const int open_line = line;
                quoted.clear();
                for (;;) {
                    if (p == ln.end) {  // a text in quotes goes on over the line end
                        if (!following(r, ln))
                            return failed(r, f, open_line,
                                          "the closing quote of the text for " + of_items(i, n), {},
                                          true, window_end(r), line + 1);
                        ++line;
                        p = ln.begin;
                        continue;
                    }
                    const char c = *p++;
                    if (c == q) {
                        if (p < ln.end && *p == q) {  // a doubled quote stands for one
                            quoted.push_back(q);
                            ++p;
                            continue;
                        }
                        break;
                    }
                    if (c != '\r') quoted.push_back(c);
                }
                if (p != ln.end && !ends_value(*p)) {
                    const char* v = p;
                    while (v < ln.end && !ends_value(*v)) ++v;
                    return failed(r, f, line,
                                  "a separator after the quoted text for " + of_items(i, n),
                                  std::string(1, q) + quoted + std::string(1, q) +
                                      std::string(p, static_cast<std::size_t>(v - p)),
                                  false, ln.next, line + 1);
                }
                token = quoted;
            } else {
                const char* v = p;
                while (v < ln.end && !ends_value(*v)) ++v;
                token = std::string_view(p, static_cast<std::size_t>(v - p));
                p = v;
            }

            for (std::size_t k = 0; k < count; ++k, ++i) {
                const FreeItem& it = items[i];
                Num st = Num::ok;
                switch (it.kind) {
                    case FreeItem::Kind::Character:
                        store_text(static_cast<char*>(it.target), it.size, token);
                        break;
                    case FreeItem::Kind::Integer:
                        st = is_quoted ? Num::invalid
                                       : parse_int(token.data(), token.data() + token.size(), false,
                                                   *static_cast<std::int32_t*>(it.target));
                        break;
                    case FreeItem::Kind::Real:
                        st = is_quoted ? Num::invalid
                                       : parse_real(token.data(), token.data() + token.size(), false, 0,
                                                    false, *static_cast<double*>(it.target));
                        break;
                }
                if (st != Num::ok) {
                    const std::string kind = free_kind_name(it.kind);
                    std::string exp = (st == Num::overflow ? std::string(range_name(kind.c_str())) : kind) +
                                      " for " + of_items(i, n);
                    std::string found = is_quoted ? "'" + std::string(token) + "'" : std::string(token);
                    return failed(r, f, line, std::move(exp), found, false, ln.next, line + 1);
                }
            }
        }
    done:
        consume(r, ln.next, line + 1);
        return true;
    }

    template <class Target>
    static bool fixed(Reader& r, const Layout& layout, std::size_t n, const Target& target,
                      ReadFailure* f) {
        if (n == 0) return skip(r, f);
        const char* start = data(r) + r.pos_;
        bool has_data = false;
        for (const Field& fd : layout.fields) {
            const bool bad = fd.width < 0 || (fd.width == 0 && fd.kind != Field::Kind::Character &&
                                              fd.kind != Field::Kind::Skip);
            if (bad) {
                return failed(r, f, r.line_, "a layout of fields with a width", "width " + std::to_string(fd.width),
                              false, start, r.line_);
            }
            has_data |= fd.kind != Field::Kind::Skip;
        }
        if (!has_data)
            return failed(r, f, r.line_, "a layout with at least one data field", "", false, start, r.line_);

        std::size_t i = 0;
        int line = r.line_;
        if (r.at_end())
            return failed(r, f, line, std::string(target.kind(0)) + " for " + of_items(0, n), {}, true,
                          window_end(r), line);
        Line ln = line_at(r, start);
        for (;;) {
            const std::size_t len = static_cast<std::size_t>(ln.end - ln.begin);
            std::size_t col = 0;
            for (const Field& fd : layout.fields) {
                if (fd.kind == Field::Kind::Skip) {
                    col += static_cast<std::size_t>(fd.width);
                    continue;
                }
                if (i == n) break;
                const std::size_t w = target.width(i, fd);
                const char* fs = ln.begin + std::min(col, len);
                const char* fe = ln.begin + std::min(col + w, len);
                const Num st = target.store(i, fd, fs, fe, w);
                if (st != Num::ok) {
                    const std::string columns =
                        "columns " + std::to_string(col + 1) + "-" + std::to_string(col + w);
                    std::string exp;
                    if (st == Num::mismatch) {
                        exp = std::string(field_kind_name(fd.kind)) + " field in " + columns +
                              " of the layout where " + of_items(i, n) + " is " + target.kind(i);
                    } else {
                        exp = std::string(st == Num::overflow ? range_name(target.kind(i)) : target.kind(i)) +
                              " in " + columns + " for " + of_items(i, n);
                    }
                    return failed(r, f, line, std::move(exp), std::string_view(fs, static_cast<std::size_t>(fe - fs)),
                                  false, ln.next, line + 1);
                }
                col += w;
                ++i;
            }
            ++line;
            if (i == n) {
                consume(r, ln.next, line);
                return true;
            }
            if (!following(r, ln))
                return failed(r, f, line - 1, std::string(target.kind(i)) + " for " + of_items(i, n), {}, true,
                              window_end(r), line);
        }
    }
};

void Reader::File::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

Reader::Reader(std::string path, int first_line) : path_(std::move(path)), line_(first_line) {}

Reader::Reader(std::string path, std::string content, int first_line, std::size_t window)
    : Reader(std::move(path), first_line) {
    text_ = std::move(content);
    window_.resize(std::clamp<std::size_t>(text_.size(), 1, std::max<std::size_t>(window, 1)));
    ReaderAccess::fill(*this);
}

Reader Reader::open_file(const std::string& path, std::size_t window) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        write_diagnostic("cannot open set file " + path + ": " + std::strerror(errno));
        stop();
    }
    Reader reader(path, 1);
    reader.file_.fd = fd;
    // A file smaller than the window takes a window of its size and one byte
    // (the read that finds the file's end then goes with the first fill).
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) < window)
        window = static_cast<std::size_t>(info.st_size) + 1;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    reader.window_.resize(std::max<std::size_t>(window, 1));
    ReaderAccess::fill(reader);
    return reader;
}

bool Reader::next_line(std::string_view& out) {
    if (at_end()) return false;
    const Line ln = ReaderAccess::line_at(*this, window_.data() + pos_);
    last_line_.assign(ln.begin, static_cast<std::size_t>(ln.end - ln.begin));
    ReaderAccess::consume(*this, ln.next, line_ + 1);
    out = last_line_;
    return true;
}

void Reader::free(std::span<const FreeItem> items) {
    ReadFailure f;
    if (!ReaderAccess::free(*this, items, &f)) fail(f);
}

void Reader::skip_line() {
    ReadFailure f;
    if (!ReaderAccess::skip(*this, &f)) fail(f);
}

void Reader::fixed(const Layout& layout, std::span<double> out) {
    ReadFailure f;
    if (!ReaderAccess::fixed(*this, layout, out.size(), ArrayTarget<double>{out}, &f)) fail(f);
}

void Reader::fixed(const Layout& layout, std::span<float> out) {
    ReadFailure f;
    if (!ReaderAccess::fixed(*this, layout, out.size(), ArrayTarget<float>{out}, &f)) fail(f);
}

void Reader::fixed(const Layout& layout, std::span<const FixedItem> items) {
    ReadFailure f;
    if (!ReaderAccess::fixed(*this, layout, items.size(), ItemsTarget{items}, &f)) fail(f);
}

bool Reader::try_free(std::span<const FreeItem> items, ReadFailure* failure) {
    return ReaderAccess::free(*this, items, failure);
}

bool Reader::try_fixed(const Layout& layout, std::span<double> out, ReadFailure* failure) {
    return ReaderAccess::fixed(*this, layout, out.size(), ArrayTarget<double>{out}, failure);
}

bool Reader::try_fixed(const Layout& layout, std::span<float> out, ReadFailure* failure) {
    return ReaderAccess::fixed(*this, layout, out.size(), ArrayTarget<float>{out}, failure);
}

bool Reader::try_fixed(const Layout& layout, std::span<const FixedItem> items, ReadFailure* failure) {
    return ReaderAccess::fixed(*this, layout, items.size(), ItemsTarget{items}, failure);
}

void Reader::fail(const ReadFailure& failure) const {
    std::string m = path_ + ":" + std::to_string(failure.line) + ": expected " + failure.expected +
                    ", found " + (failure.end_of_file ? std::string("end of file") : "'" + failure.found + "'");
    write_diagnostic(m);
    stop();
}

bool parse_free_real(std::string_view text, double& out) {
    double v = 0;
    if (text.empty() || parse_real(text.data(), text.data() + text.size(), false, 0, false, v) != Num::ok)
        return false;
    out = v;
    return true;
}

bool parse_free_integer(std::string_view text, std::int32_t& out) {
    std::int32_t v = 0;
    if (text.empty() || parse_int(text.data(), text.data() + text.size(), false, v) != Num::ok)
        return false;
    out = v;
    return true;
}

Reader& channel() {
    if (current_channel == nullptr) {
        write_diagnostic("no set file is open for reading");
        stop();
    }
    return *current_channel;
}

void set_channel(Reader* reader) { current_channel = reader; }

}  // namespace kelvor::frame
