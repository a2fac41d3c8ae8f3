// kelvor-mkset FAMILY OUTFILE [--members=N] [--name=NAME] [--key=value ...]
// Writes a synthetic set of one family from the reference model.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/set_writer.hpp"

namespace {

// Turns the command line into a family key, a path and a SetOptions, and hands them to write_set.
// Arguments are read from left to right, and the first bad one ends the run. The exit status is 0
// on success, 1 when the writer fails and 2 for a usage error. Options this code does not know go
// on to the family writer unchecked.
constexpr int usage_status = 2;

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: kelvor-mkset FAMILY OUTFILE [--members=N] [--name=NAME]\n"
                 "                    [--order-pdf=N] [--order-alphas=N] [--key=value ...]\n"
                 "Writes a synthetic set of FAMILY from the reference model to OUTFILE.\n"
                 "--members=N gives the highest member number (default 0: central only);\n"
                 "further --key=value options go to the family writer;\n"
                 "--list prints the family keys alone.\n"
                 "families:\n");
    // The key and summary are printed with an explicit length, which printf takes as an int,
    // because a string_view need not end in a null character.
    for (const auto& f : kelvor::tools::families())
        std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(f.key.size()), f.key.data(),
                     static_cast<int>(f.summary.size()), f.summary.data());
}

int bad_usage(const std::string& what) {
    std::fprintf(stderr, "kelvor-mkset: %s\n", what.c_str());
    usage(stderr);
    return usage_status;
}

// Accepts only text that is a number to its last character, so "3x", "+3" and an overflowing value
// fail. Since "3x" still stores 3, out counts only when the result is true.
bool parse_int(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    kelvor::tools::SetOptions options;
    std::string positional[2];
    int npositional = 0;

    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--list") {  // the family keys, one a line, for scripts
            for (const auto& f : kelvor::tools::families())
                std::printf("%.*s\n", static_cast<int>(f.key.size()), f.key.data());
            return 0;
        }
        if (!arg.starts_with("--")) {
            if (npositional == 2)
                return bad_usage("unexpected argument '" + std::string(arg) + "'");
            positional[npositional++] = std::string(arg);
            continue;
        }
        const std::size_t eq = arg.find('=');
        // With eq == 2 the argument is "--=value", which has no key.
        if (eq == std::string_view::npos || eq == 2)
            return bad_usage("option '" + std::string(arg) + "' is not of the form --key=value");
        // In "--members=3" the '=' is at 9, so the key is the 7 characters from 2. The split is at
        // the first '=', so a value may contain more of them.
        const std::string key(arg.substr(2, eq - 2));
        const std::string_view value = arg.substr(eq + 1);
        if (key == "members" || key == "order-pdf" || key == "order-alphas") {
            int n = 0;
            if (!parse_int(value, n) || n < 0)
                return bad_usage("--" + key + " expects a non-negative integer, found '" +
                                 std::string(value) + "'");
            (key == "members" ? options.members
                              : key == "order-pdf" ? options.order_pdf : options.order_alphas) = n;
        } else if (key == "name") {
            if (value.empty()) return bad_usage("--name needs a value");
            options.name = std::string(value);
        } else {
            // A repeated key keeps its last value.
            options.extra[key] = std::string(value);
        }
    }
    if (npositional < 2) return bad_usage("expected FAMILY and OUTFILE");
    // Checked before write_set so that an unknown family gives status 2 and the usage text, not
    // the writer's 1.
    if (!kelvor::tools::find_family(positional[0]))
        return bad_usage("unknown family '" + positional[0] + "'");

    return kelvor::tools::write_set(positional[0], positional[1], options) ? 0 : 1;
}
