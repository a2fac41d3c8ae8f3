#include "core/header.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "core/alphas.hpp"
#include "core/fail.hpp"
#include "core/text.hpp"

namespace kelvor::core {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

struct HeaderLine {
    const std::string& file;
    int line;
    std::string_view key;
    std::string_view value;

    [[noreturn]] void problem(const std::string& what) const {
        fail(file + ":" + std::to_string(line) + ": " + what);
    }

    std::vector<std::string_view> words() const {
        std::vector<std::string_view> out;
        std::string_view rest = value;
        while (!(rest = trimmed(rest)).empty()) {
            std::size_t end = rest.find_first_of(" \t");
            out.push_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        }
        return out;
    }

    // A number by the section reader's free-format rules: nan, inf and
    // malformed signs are not numbers; an underflow reads as zero of its sign.
    double number(std::string_view word) const {
        double v = 0;
        if (!frame::parse_free_real(word, v))
            problem("'" + std::string(key) + "' expects a number, found '" + std::string(word) +
                    "'");
        return v;
    }

    int integer(std::string_view word) const {
        std::int32_t v = 0;
        if (!frame::parse_free_integer(word, v))
            problem("'" + std::string(key) + "' expects an integer, found '" +
                    std::string(word) + "'");
        return v;
    }

    // Stored as written, counting from 0; alphamrs adds one to order_alphas to get the number of
    // loops.
    int order(std::string_view word) const {
        const int v = integer(word);
        if (v < 0 || v > 2)
            problem("'" + std::string(key) + "' is " + std::to_string(v) +
                    ", but an order is 0 (LO), 1 (NLO) or 2 (NNLO)");
        return v;
    }

    // exactly n numbers
    std::vector<double> numbers(std::size_t n) const {
        auto w = words();
        // The count is checked before any word is converted, so a wrong count is reported even if
        // a word is malformed too.
        if (w.size() != n)
            problem("'" + std::string(key) + "' expects " + std::to_string(n) + " number" +
                    (n == 1 ? "" : "s") + ", found " + std::to_string(w.size()));
        std::vector<double> out;
        for (auto word : w) out.push_back(number(word));
        return out;
    }

    // A range of positive values whose lower bound lies below the upper one.
    void range(double& lo, double& hi) const {
        auto v = numbers(2);
        if (!(v[0] > 0.0))
            problem("'" + std::string(key) + "' starts at " + std::string(words()[0]) +
                    ", but its lower bound must be above 0");
        if (!(v[0] < v[1]))
            problem("'" + std::string(key) + "' has its lower bound " + std::string(words()[0]) +
                    " not below its upper bound " + std::string(words()[1]));
        lo = v[0];
        hi = v[1];
    }

    // Number i of the value, refused unless it lies in the accepted range,
    // which the message names beside the value as written.
    double within(const std::vector<double>& v, std::size_t i, std::string_view what, bool ok,
                  std::string_view accepted) const {
        if (!ok)
            problem("'" + std::string(key) + "' gives " + std::string(what) + " " +
                    std::string(words()[i]) + ", outside " + std::string(accepted));
        return v[i];
    }
};

// Keys a header gives at most once; description and parameters (once per
// member) repeat.
bool repeatable(std::string_view key) { return key == "description" || key == "parameters"; }

constexpr double inf = std::numeric_limits<double>::infinity();

// The line each parameters member was given on, for the duplicate check.
using ParameterLines = std::vector<std::pair<int, int>>;

void apply(const HeaderLine& h, SetHeader& out, ParameterLines& parameter_lines) {
    const std::string_view k = h.key;
    if (k == "name") {
        out.name = std::string(h.value);
    } else if (k == "backend") {
        out.backend = std::string(h.value);
        out.backend_line = h.line;
    } else if (k == "description") {
        out.description.emplace_back(h.value);
    } else if (k == "order-pdf") {
        out.order_pdf = h.order(h.value);
    } else if (k == "order-alphas") {
        out.order_alphas = h.order(h.value);
    } else if (k == "q2fit") {
        const auto v = h.numbers(1);
        out.q2fit = h.within(v, 0, "Q^2", v[0] > 0.0 && v[0] < inf, "0 < Q^2 < infinity (GeV^2)");
    } else if (k == "alphas-ref") {
        auto v = h.numbers(2);
        out.alphas_ref = h.within(v, 0, "alpha_s", v[0] > 0.0 && v[0] <= alphas_limit,
                                  "0 < alpha_s <= 2 pi");
        out.alphas_ref_q = h.within(v, 1, "the scale Q", v[1] > 0.0 && v[1] < inf,
                                    "0 < Q < infinity (GeV)");
    } else if (k == "lambda4" || k == "lambda5") {
        const auto v = h.numbers(1);
        (k == "lambda4" ? out.lambda4 : out.lambda5) =
            h.within(v, 0, "Lambda", v[0] >= 0.0 && v[0] < inf, "0 <= Lambda < infinity (GeV)");
    } else if (k == "masses") {
        auto v = h.numbers(3);
        const char* names[] = {"the charm mass", "the bottom mass", "the top mass"};
        for (std::size_t i = 0; i < 3; ++i)
            h.within(v, i, names[i], v[i] >= 0.0 && v[i] < inf, "0 <= mass < infinity (GeV)");
        out.charm_mass = v[0];
        out.bottom_mass = v[1];
        out.top_mass = v[2];
    } else if (k == "x-range") {
        h.range(out.xmin, out.xmax);
    } else if (k == "q2-range") {
        h.range(out.q2min, out.q2max);
    } else if (k == "errors") {
        auto w = h.words();
        if (w.empty() || w.size() > 2)
            h.problem("'errors' expects a kind (hessian, symmhessian, replicas, none) and "
                      "optionally a confidence level in per cent");
        if (w[0] != "hessian" && w[0] != "symmhessian" && w[0] != "replicas" && w[0] != "none")
            h.problem("'errors' kind '" + std::string(w[0]) +
                      "' is none of hessian, symmhessian, replicas, none");
        out.errors = std::string(w[0]);
        out.errors_cl = w.size() == 2 ? h.number(w[1]) : 68.0;
        if (!(out.errors_cl > 0.0 && out.errors_cl < 100.0))
            h.problem("'errors' confidence level must lie between 0 and 100 per cent");
    } else if (k == "prepare") {
        if (h.value != "all" && h.value != "on-use")
            h.problem("'prepare' is '" + std::string(h.value) +
                      "', but it is 'all' (every member when the set is read) or 'on-use'");
        out.prepare_all = h.value == "all";
    } else if (k == "parameters") {
        auto w = h.words();
        if (w.size() < 2) h.problem("'parameters' expects a member number and its values");
        int member = h.integer(w[0]);
        if (member < 0) h.problem("'parameters' names a negative member");
        for (const auto& [m, line] : parameter_lines)
            if (m == member)
                h.problem("'parameters' of member " + std::to_string(member) +
                          " are given twice, on lines " + std::to_string(line) + " and " +
                          std::to_string(h.line));
        parameter_lines.emplace_back(member, h.line);
        std::vector<double> values;
        for (std::size_t i = 1; i < w.size(); ++i) values.push_back(h.number(w[i]));
        out.parameters.emplace_back(member, std::move(values));
    } else {
        h.problem("unknown header key '" + std::string(k) + "'");
    }
}

}  // namespace

SetHeader read_header(frame::Reader& reader) {
    const std::string& file = reader.path();
    std::string_view text;
    int line = reader.line();
    if (!reader.next_line(text))
        fail(file + ":" + std::to_string(line) + ": empty file, expected 'KELVOR-SET 1'");
    // Editors may begin a UTF-8 text with a byte-order mark.
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    if (trimmed(text) != "KELVOR-SET 1")
        fail(file + ":" + std::to_string(line) + ": not a set file (expected 'KELVOR-SET 1')");

    SetHeader out;
    bool have_name = false, have_backend = false;
    ParameterLines parameter_lines;
    std::vector<std::pair<std::string, int>> given;  // key -> its line
    for (;;) {
        line = reader.line();
        if (!reader.next_line(text))
            fail(file + ":" + std::to_string(line) +
                 ": the header ends without its 'section' line");
        std::string_view s = trimmed(text);
        if (s.empty() || s.front() == '#') continue;
        if (s == "section") break;
        std::size_t colon = s.find(':');
        if (colon == std::string_view::npos)
            fail(file + ":" + std::to_string(line) + ": expected 'key: value', found '" +
                 std::string(s) + "'");
        HeaderLine h{file, line, trimmed(s.substr(0, colon)), trimmed(s.substr(colon + 1))};
        if (h.value.empty() && h.key != "description")
            h.problem("'" + std::string(h.key) + "' has no value");
        if (!repeatable(h.key)) {
            for (const auto& [key, first] : given)
                if (key == h.key)
                    h.problem("'" + key + "' is given twice, on lines " + std::to_string(first) +
                              " and " + std::to_string(line) + "; a header gives it once");
            given.emplace_back(std::string(h.key), line);
        }
        apply(h, out, parameter_lines);
        have_name |= h.key == "name";
        have_backend |= h.key == "backend";
    }
    const std::string at = file + ":" + std::to_string(line) + ": ";
    if (!have_name) fail(at + "the header ends without its 'name'");
    if (!have_backend) fail(at + "the header ends without its 'backend'");
    return out;
}

}  // namespace kelvor::core
