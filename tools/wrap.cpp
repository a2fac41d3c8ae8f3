// kelvor-wrap SECTION OUTFILE --name=NAME --backend=KEY [--KEY=VALUE ...] [--force]
// Makes a set file of a section file a user already has (a family's own
// layout): our header, written from the options, in front of the section's
// bytes. The result is loaded once through the library's public load before it
// takes its name, and one line says what was written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvor/kelvor.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int usage_status = 2;

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: kelvor-wrap SECTION OUTFILE --name=NAME --backend=KEY [--KEY=VALUE ...] [--force]\n"
        "Writes the set-file header from the options in front of SECTION, a family's\n"
        "section file, into OUTFILE, loads OUTFILE once to prove it, and says in one\n"
        "line what it wrote. Every --KEY=VALUE is a header line 'KEY: VALUE'\n"
        "(docs/set-file.md): name, backend, description (repeatable), order-pdf,\n"
        "order-alphas, q2fit, alphas-ref=\"AS Q\", lambda4, lambda5,\n"
        "masses=\"MC MB MT\", x-range=\"MIN MAX\", q2-range=\"MIN MAX\",\n"
        "errors=\"KIND [CL]\", parameters=\"MEMBER VALUES...\" (repeatable).\n"
        "An existing OUTFILE is refused unless --force is given.\n");
}

int bad_usage(const std::string& what) {
    std::fprintf(stderr, "kelvor-wrap: %s\n", what.c_str());
    usage(stderr);
    return usage_status;
}

int failure(const std::string& what) {
    std::fprintf(stderr, "kelvor-wrap: %s\n", what.c_str());
    return 1;
}

struct Options {
    std::string section, out;
    std::vector<std::pair<std::string, std::string>> keys;  // in the order given
    bool force = false;

    const std::string* value(const std::string& key) const {
        const std::string* found = nullptr;
        for (const auto& [k, v] : keys)
            if (k == key) found = &v;  // the last one given, as the header reader takes it
        return found;
    }
};

// The options, or an empty string and the usage problem.
std::string parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (arg == "--force") {
            o.force = true;
        } else if (arg.substr(0, 2) == "--") {
            const std::size_t eq = arg.find('=');
            if (eq == std::string_view::npos || eq == 2)
                return "option '" + std::string(arg) + "' is not of the form --KEY=VALUE";
            const std::string key(arg.substr(2, eq - 2));
            const std::string value(arg.substr(eq + 1));
            if (value.find_first_of("\r\n") != std::string::npos)
                return "the value of --" + key + " holds a line end";
            o.keys.emplace_back(key, value);
        } else if (positional.size() < 2) {
            positional.emplace_back(arg);
        } else {
            return "unexpected argument '" + std::string(arg) + "'";
        }
    }
    if (positional.size() < 2) return "expected SECTION and OUTFILE";
    o.section = positional[0];
    o.out = positional[1];
    for (const char* required : {"name", "backend"}) {
        const std::string* v = o.value(required);
        if (v == nullptr || v->empty()) return std::string("--") + required + "=... is required";
    }
    return {};
}

// The whole file, or false with errno telling why not.
bool read_file(const std::string& path, std::string& bytes) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

std::size_t count_lines(const std::string& bytes) {
    std::size_t n = 0;
    for (char c : bytes) n += c == '\n';
    return n + (!bytes.empty() && bytes.back() != '\n');
}

// A path the library's load takes as a path: a name without '/' would be
// looked up in the sets directory.
std::string as_path(const fs::path& p) {
    const std::string s = p.string();
    return s.find('/') == std::string::npos ? "./" + s : s;
}

}  // namespace

int main(int argc, char** argv) {
    for (int a = 1; a < argc; ++a) {
        if (std::string_view(argv[a]) == "--help" || std::string_view(argv[a]) == "-h") {
            usage(stdout);
            return 0;
        }
    }
    Options o;
    if (const std::string problem = parse(argc, argv, o); !problem.empty()) return bad_usage(problem);

    std::error_code ec;
    if (fs::is_directory(o.section, ec)) return failure(o.section + " is a directory");
    std::string section;
    if (!read_file(o.section, section))
        return failure("cannot read the section file " + o.section + ": " + std::strerror(errno));
    if (section.rfind("KELVOR-SET", 0) == 0)
        return failure(o.section + " is a set file already (it begins with our header)");
    if (fs::exists(o.out, ec)) {
        if (fs::equivalent(o.out, o.section, ec))
            return failure(o.out + " is the section file itself");
        if (!o.force) return failure(o.out + " exists; --force replaces it");
    }

    std::ostringstream header;
    header << "KELVOR-SET 1\n"
           << "# header written by kelvor-wrap in front of the section file "
           << fs::path(o.section).filename().string() << "\n";
    for (const auto& [k, v] : o.keys) header << k << ": " << v << "\n";
    header << "section\n";
    const std::string header_text = header.str();
    const std::size_t header_lines = count_lines(header_text);

    // Written and proved under a directory of its own beside OUTFILE, then
    // renamed: OUTFILE is never a file that does not load.
    fs::path out(o.out);
    const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
    std::string pattern = (dir / ".kelvor-wrap.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return failure("cannot write in " + dir.string() + ": " + std::strerror(errno));
    const fs::path staging(pattern);
    const fs::path trial = staging / out.filename();
    auto clean = [&] { fs::remove_all(staging, ec); };
    {
        std::ofstream file(trial, std::ios::binary);
        file << header_text << section;
        file.close();
        if (!file) {
            clean();
            return failure("cannot write " + trial.string());
        }
    }

    int highest_member = 0;
    try {
        KELVOR::initPDFSetByName(1, as_path(trial));
        highest_member = KELVOR::numberPDF(1);
    } catch (const KELVOR::Error& e) {
        clean();
        return failure(o.out + " was not written: the file made from it does not load (the header "
                       "is lines 1-" + std::to_string(header_lines) + ", the section's line 1 is line " +
                       std::to_string(header_lines + 1) + "):\n" + e.what());
    }
    fs::rename(trial, out, ec);
    if (ec) {
        clean();
        return failure("cannot write " + o.out + ": " + ec.message());
    }
    clean();

    std::string given;
    for (const auto& [k, v] : o.keys)
        if (k != "name" && k != "backend" && given.find(" " + k + ",") == std::string::npos)
            given += " " + k + ",";
    if (!given.empty()) given.pop_back();
    const std::string keys = given.empty() ? "every other key at its default"
                                           : "given:" + given + "; the others at their defaults";
    std::printf("kelvor-wrap: wrote %s: header lines 1-%zu (set %s, backend %s; %s), then the %zu "
                "lines of %s; it loads, members 0..%d\n",
                o.out.c_str(), header_lines, o.value("name")->c_str(), o.value("backend")->c_str(),
                keys.c_str(), count_lines(section), o.section.c_str(), highest_member);
    return 0;
}
