// Writes the seed corpus of the reader target: statement programs of the
// kinds the backends use, each over a text of the lines they read (see
// reader_fuzz.cpp for the encoding). Usage: make_reader_seeds DIR
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Statement encoding of reader_fuzz.cpp.
enum Op : std::uint8_t { free_op = 0, fixed_doubles = 1, fixed_floats = 2, fixed_items = 3,
                         skip_op = 4, whole_line = 5, stopping = 8 };
enum FieldKind : std::uint8_t { real = 0, integer = 1, character = 2, skip = 3 };
enum FreeKind : std::uint8_t { free_int = 0, free_real = 1, free_text = 2 };
enum ItemKind : std::uint8_t { item_int = 0, item_real = 1, item_float = 2, item_text = 3 };

struct Seed {
    std::vector<std::uint8_t> program;
    void op(std::uint8_t o) { program.push_back(o); }
    void bytes(std::initializer_list<int> b) {
        for (int v : b) program.push_back(static_cast<std::uint8_t>(v));
    }
    // a free statement of the given kinds (texts of 20 characters)
    void free(std::initializer_list<FreeKind> kinds, bool stop = false) {
        op(free_op | (stop ? stopping : 0));
        program.push_back(static_cast<std::uint8_t>(kinds.size() - 1));
        for (FreeKind k : kinds) {
            program.push_back(k);
            if (k == free_text) program.push_back(19);
        }
    }
    // a layout of `count` equal fields
    void layout(int count, FieldKind kind, int width, int decimals, bool one_digit) {
        program.push_back(static_cast<std::uint8_t>(count - 1));
        for (int k = 0; k < count; ++k)
            bytes({kind, width + 1, decimals, one_digit ? 1 : 0});
    }
};

void write(const std::string& dir, const std::string& name, const Seed& seed,
           const std::string& text, int first_line = 1) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const auto size = static_cast<std::uint8_t>(seed.program.size());
    std::fputc(size, f);
    std::fwrite(seed.program.data(), 1, seed.program.size(), f);
    std::fputc(first_line - 1, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reader_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    {  // counts, labelled values, then grid lines in ES12.5 (one digit before the point)
        Seed s;
        s.free({free_int, free_int});
        s.op(skip_op);
        s.free({free_text, free_text, free_text, free_text, free_real, free_real});
        s.free({free_text, free_text, free_text, free_real});
        s.free({free_text, free_text, free_text, free_text, free_int, free_int});
        for (int k = 0; k < 3; ++k) {
            s.op(fixed_doubles);
            s.layout(9, real, 12, 5, true);
            s.program.push_back(9);
        }
        write(dir, "labelled-grid", s,
              " 2 0\n"
              "some free line\n"
              "Scales: Q0 Q2fit = 1 1\n"
              "mCharm (GeV) = 1.4\n"
              "alphaS: order nflavours = 1 5\n"
              " 1.23450E-01 2.50000E+00-3.25000E-02 0.00000E+00 1.00000E-30 9.99999E+02"
              " 4.20000E-01 5.00000E-01 6.00000E-01\n"
              "  1.2345D-01  2.5000+00  3.2500-02       1.0           4.2  7.0E1 8.0D0"
              " 9.0 1.0\n"
              " 1.23450E-01 2.50000E+00\n");
    }
    {  // five 13-wide fields per line, scientific with 5 digits, as written
        Seed s;
        s.free({free_int, free_int}, true);
        s.op(fixed_floats | stopping);
        s.layout(5, real, 13, 5, false);
        s.program.push_back(12);
        s.op(fixed_floats);
        s.layout(5, real, 13, 5, false);
        s.program.push_back(3);
        write(dir, "five-fields", s,
              " 0 0\n"
              " -9.21034E+00 -9.11730E+00 -9.02427E+00 -8.93124E+00 -8.83820E+00\n"
              " -8.74517E+00      0.50000\n"
              "  4.2\n"
              "  1.00000E+00  1.25000E+00  1.5E0\n");
    }
    {  // the free-format rules: repeats, nulls, a slash, quotes, D exponents
        Seed s;
        s.free({free_real, free_real, free_real, free_int, free_int, free_text});
        s.free({free_text, free_real, free_real, free_int});
        s.free({free_real, free_real, free_real});
        s.free({free_int, free_int, free_int});
        s.op(whole_line);
        s.free({free_text, free_text});
        write(dir, "free-rules", s,
              "3*1.5, 2*, 'a text, with a comma'\n"
              "\"don''t\" 1.5D-03 2.5+3 -4\n"
              "1,,2 /\n"
              "7 8 9 words after\n"
              "a whole line\n"
              "'over the\n"
              "line end' bare/\n");
    }
    {  // mixed fixed items: I5, 2X, F10.3, A8 and implied decimals
        Seed s;
        s.op(fixed_items);
        s.bytes({3, integer, 6, 0, 0, skip, 3, 0, 0, real, 11, 3, 0, character, 9, 0, 0});
        s.bytes({6, item_int, item_real, item_text, 8, item_int, item_real, item_text, 8});
        s.op(fixed_items | stopping);
        s.bytes({1, real, 9, 2, 1, integer, 4, 0, 0});
        s.bytes({4, item_float, item_int, item_real, item_int});
        write(dir, "mixed-fields", s,
              "   12  12345     label\n"
              "  -34    -1.5e2  text-ab\n"
              "   125E-1  12\n"
              " 1 2 3\n");
    }
    {  // CRLF line ends, a line without its end, and a first line number of 3
        Seed s;
        s.free({free_int, free_int});
        s.op(skip_op);
        s.op(fixed_doubles);
        s.layout(3, real, 10, 4, false);
        s.program.push_back(5);
        write(dir, "crlf", s,
              " 5 1\r\n\r\n 1.0000E+00 2.0000E+00 3.0000E+00\r\n 4.0000E+00 5.0", 3);
    }
    return 0;
}
