#include "core/header.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "core/fail.hpp"

namespace kelvor::core {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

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
        while (!(rest = trim(rest)).empty()) {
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
        if (w.size() != n)
            problem("'" + std::string(key) + "' expects " + std::to_string(n) + " number" +
                    (n == 1 ? "" : "s") + ", found " + std::to_string(w.size()));
        std::vector<double> out;
        for (auto word : w) out.push_back(number(word));
        return out;
    }

    void range(double& lo, double& hi) const {
        auto v = numbers(2);
        if (!(v[0] <= v[1]))
            problem("'" + std::string(key) + "' has its minimum above its maximum");
        lo = v[0];
        hi = v[1];
    }
};

void apply(const HeaderLine& h, SetHeader& out) {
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
        out.q2fit = h.numbers(1)[0];
    } else if (k == "alphas-ref") {
        auto v = h.numbers(2);
        out.alphas_ref = v[0];
        out.alphas_ref_q = v[1];
    } else if (k == "lambda4") {
        out.lambda4 = h.numbers(1)[0];
    } else if (k == "lambda5") {
        out.lambda5 = h.numbers(1)[0];
    } else if (k == "masses") {
        auto v = h.numbers(3);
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
    } else if (k == "parameters") {
        auto w = h.words();
        if (w.size() < 2) h.problem("'parameters' expects a member number and its values");
        int member = h.integer(w[0]);
        if (member < 0) h.problem("'parameters' names a negative member");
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
    if (trim(text) != "KELVOR-SET 1")
        fail(file + ":" + std::to_string(line) + ": not a set file (expected 'KELVOR-SET 1')");

    SetHeader out;
    bool have_name = false, have_backend = false;
    for (;;) {
        line = reader.line();
        if (!reader.next_line(text))
            fail(file + ":" + std::to_string(line) +
                 ": the header ends without its 'section' line");
        std::string_view s = trim(text);
        if (s.empty() || s.front() == '#') continue;
        if (s == "section") break;
        std::size_t colon = s.find(':');
        if (colon == std::string_view::npos)
            fail(file + ":" + std::to_string(line) + ": expected 'key: value', found '" +
                 std::string(s) + "'");
        HeaderLine h{file, line, trim(s.substr(0, colon)), trim(s.substr(colon + 1))};
        if (h.value.empty() && h.key != "description")
            h.problem("'" + std::string(h.key) + "' has no value");
        apply(h, out);
        have_name |= h.key == "name";
        have_backend |= h.key == "backend";
    }
    const std::string at = file + ":" + std::to_string(line) + ": ";
    if (!have_name) fail(at + "the header ends without its 'name'");
    if (!have_backend) fail(at + "the header ends without its 'backend'");
    return out;
}

}  // namespace kelvor::core
