// The record reader in both modes on arbitrary bytes. The input's first byte
// is the length of a statement program, then the program, then the text the
// statements read. The program is a sequence of statements: free-format ones
// (integer, real and text items), fixed-layout ones (double and float arrays,
// mixed items) over a layout of its own (any field kinds, widths, digits, one
// digit before the point or not), skipped lines and whole lines, each in its
// checking form (try_*) or its stopping form.
//
// Every item lives in an allocation of exactly its size, so a write past it
// shows under the address sanitizer. The same program is then run over the
// text with CRLF line ends and over the text with its final line end toggled;
// both must read exactly as the text itself (items, failures, line numbers).
// And: a statement that succeeds consumes at least one line; a statement
// with items at the end of the text fails with end of file; line numbers never
// go back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/reader.hpp"
#include "fuzz/harness.hpp"

namespace {

using kelvor::frame::Field;
using kelvor::frame::FixedItem;
using kelvor::frame::FreeItem;
using kelvor::frame::Layout;
using kelvor::frame::ReadFailure;
using kelvor::frame::Reader;
using kelvor::fuzz::finding;
using kelvor::fuzz::returns;
using kelvor::fuzz::with_crlf;

class Program {
public:
    Program(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool done() const { return i_ >= n_; }
    std::uint8_t next() { return i_ < n_ ? p_[i_++] : 0; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

// What the statements did, byte for byte.
class Transcript {
public:
    void bytes(const void* p, std::size_t n) { text_.append(static_cast<const char*>(p), n); }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        value(s.size());
        text_ += s;
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Items in allocations of their own exact size, with known starting values
// (a statement may leave items unchanged).
struct Items {
    std::vector<std::unique_ptr<std::int32_t>> ints;
    std::vector<std::unique_ptr<double>> reals;
    std::vector<std::unique_ptr<float>> floats;
    std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> texts;

    std::int32_t* new_int() { return ints.emplace_back(new std::int32_t(0x2a2a2a2a)).get(); }
    double* new_real() { return reals.emplace_back(new double(-7.25)).get(); }
    float* new_float() { return floats.emplace_back(new float(3.5f)).get(); }
    char* new_text(std::size_t n) {
        auto& t = texts.emplace_back(new char[n], n);
        std::memset(t.first.get(), '#', n);
        return t.first.get();
    }
    void record(Transcript& out) const {
        for (const auto& v : ints) out.value(*v);
        for (const auto& v : reals) out.value(*v);
        for (const auto& v : floats) out.value(*v);
        for (const auto& [p, n] : texts) out.bytes(p.get(), n);
    }
};

Layout make_layout(Program& prog) {
    Layout layout;
    const int fields = 1 + prog.next() % 8;
    for (int k = 0; k < fields; ++k) {
        Field f{};
        f.kind = static_cast<Field::Kind>(prog.next() % 4);
        f.width = static_cast<int>(prog.next() % 42) - 1;  // -1 .. 40
        f.decimals = prog.next() % 10;
        f.one_digit = (prog.next() & 1) != 0;
        layout.fields.push_back(f);
    }
    return layout;
}

void record_failure(Transcript& out, bool ok, const ReadFailure& f) {
    out.value(ok);
    if (ok) return;
    out.value(f.line);
    out.value(f.end_of_file);
    out.text(f.expected);
    out.text(f.found);
    if (f.expected.empty()) finding("a reading failure that names no expected item");
}

// Runs the program over the text; what happened, in order.
std::string run(const std::uint8_t* program, std::size_t program_size, const std::string& text,
                int first_line) {
    Program prog(program, program_size);
    Reader reader("fuzz-input", text, first_line);
    Transcript out;
    for (int step = 0; step < 48 && !prog.done(); ++step) {
        const std::uint8_t op = prog.next();
        const bool stopping = (op & 8) != 0 && op % 6 < 4;  // skip_line always stops
        const int line_before = reader.line();
        const bool at_end_before = reader.at_end();
        Items items;
        ReadFailure failure;
        bool ok = true;
        bool has_items = true;
        int status = 0;
        switch (op % 6) {
            case 0: {  // free format
                std::vector<FreeItem> list;
                const int n = 1 + prog.next() % 12;
                for (int k = 0; k < n; ++k) {
                    const std::uint8_t kind = prog.next() % 3;
                    if (kind == 0) list.push_back(kelvor::frame::item(*items.new_int()));
                    if (kind == 1) list.push_back(kelvor::frame::item(*items.new_real()));
                    if (kind == 2) {
                        const std::size_t size = 1 + prog.next() % 24;
                        list.push_back(kelvor::frame::item(
                            kelvor::frame::Text{items.new_text(size), size}));
                    }
                }
                if (stopping)
                    ok = returns([&] { reader.free(list); }, &status);
                else
                    ok = reader.try_free(list, &failure);
                break;
            }
            case 1:
            case 2: {  // fixed layout into an array of doubles or floats
                const Layout layout = make_layout(prog);
                const std::size_t n = prog.next();
                has_items = n > 0;
                if (op % 6 == 1) {
                    for (std::size_t k = 0; k < n; ++k) items.new_real();
                    std::unique_ptr<double[]> a(new double[n]);
                    for (std::size_t k = 0; k < n; ++k) a[k] = -7.25;
                    std::span<double> s(a.get(), n);
                    ok = stopping ? returns([&] { reader.fixed(layout, s); }, &status)
                                  : reader.try_fixed(layout, s, &failure);
                    out.bytes(a.get(), n * sizeof(double));
                } else {
                    std::unique_ptr<float[]> a(new float[n]);
                    for (std::size_t k = 0; k < n; ++k) a[k] = 3.5f;
                    std::span<float> s(a.get(), n);
                    ok = stopping ? returns([&] { reader.fixed(layout, s); }, &status)
                                  : reader.try_fixed(layout, s, &failure);
                    out.bytes(a.get(), n * sizeof(float));
                }
                break;
            }
            case 3: {  // fixed layout, mixed items
                const Layout layout = make_layout(prog);
                std::vector<FixedItem> list;
                const int n = prog.next() % 16;
                has_items = n > 0;
                for (int k = 0; k < n; ++k) {
                    switch (prog.next() % 4) {
                        case 0: list.push_back(kelvor::frame::fixed_item(*items.new_int())); break;
                        case 1: list.push_back(kelvor::frame::fixed_item(*items.new_real())); break;
                        case 2: list.push_back(kelvor::frame::fixed_item(*items.new_float())); break;
                        default: {
                            const std::size_t size = 1 + prog.next() % 24;
                            list.push_back(kelvor::frame::fixed_item(
                                kelvor::frame::Text{items.new_text(size), size}));
                        }
                    }
                }
                ok = stopping ? returns([&] { reader.fixed(layout, list); }, &status)
                              : reader.try_fixed(layout, list, &failure);
                break;
            }
            case 4:  // a statement of no items
                ok = returns([&] { reader.skip_line(); }, &status);
                break;
            case 5: {  // a whole line, as the header parser takes it
                std::string_view line;
                ok = reader.next_line(line);
                out.text(std::string(line));
                break;
            }
        }
        items.record(out);
        if (stopping || op % 6 == 4) {
            out.value(ok);
            out.value(status);
            if (!ok && status != kelvor::frame::stop_status)
                finding("a reading failure stopped with status " + std::to_string(status));
        } else if (op % 6 != 5) {
            record_failure(out, ok, failure);
        }
        out.value(reader.line());
        out.value(reader.at_end());

        if (reader.line() < line_before) finding("the line number went back");
        if (ok && has_items && reader.line() == line_before)
            finding("a statement that succeeded consumed no line");
        if (at_end_before && ok && (op % 6 == 0 || op % 6 == 4))
            finding("a statement at the end of the text succeeded");
        if (at_end_before && !stopping && !ok && op % 6 == 0 && !failure.end_of_file)
            finding("a statement at the end of the text failed other than by end of file");
    }
    return out.str();
}

// The same lines with the final line end toggled: removed where the last line
// has text before it, added where the text has no final line end; returns
// false where toggling would change the lines (an empty last line).
bool with_final_line_end_toggled(const std::string& text, std::string& out) {
    if (text.empty()) return false;
    if (text.back() != '\n') {
        out = text + "\n";
        return true;
    }
    std::size_t end = text.size() - 1;
    if (end > 0 && text[end - 1] == '\r') --end;
    if (end == 0 || text[end - 1] == '\n') return false;  // the last line is empty
    out = text.substr(0, text.size() - 1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvor::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t program_size = std::min<std::size_t>(data[0], size - 2);
    const int first_line = 1 + data[1 + program_size] % 4;
    const std::uint8_t* program = data + 1;
    const std::string text(reinterpret_cast<const char*>(data + 2 + program_size),
                           size - 2 - program_size);

    const std::string plain = run(program, program_size, text, first_line);
    if (run(program, program_size, with_crlf(text), first_line) != plain)
        finding("the text with CRLF line ends reads differently");
    std::string toggled;
    if (with_final_line_end_toggled(text, toggled) &&
        run(program, program_size, toggled, first_line) != plain)
        finding("the text with its final line end toggled reads differently");
    return 0;
}
