#include "tools/set_writer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kelvor::tools {

namespace {

// The whole text as one number of type T, or an error naming the option.
template <class T>
T parse_option(const std::string& key, const std::string& text, const char* what) {
    std::string_view digits = text;
    // from_chars accepts no leading plus, so "+5" is read as "5".
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character it cannot use: "64x" or "1.5" read as an int
    // yields 64 or 1 without an error, so the end position must be checked too. A value out of
    // range shows in ec.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
        throw std::invalid_argument("option --" + key + " expects " + what + ", found '" + text +
                                    "'");
    return value;
}

}  // namespace

std::string SetOptions::option(const std::string& key, const std::string& fallback) const {
    consulted.insert(key);
    auto it = extra.find(key);
    return it == extra.end() ? fallback : it->second;
}

double SetOptions::option(const std::string& key, double fallback) const {
    consulted.insert(key);
    auto it = extra.find(key);
    return it == extra.end() ? fallback : parse_option<double>(key, it->second, "a number");
}

// The type of the fallback picks the overload: option("ndef", 0) parses an integer, option("qmax",
// 1e5) a double.
int SetOptions::option(const std::string& key, int fallback) const {
    consulted.insert(key);
    auto it = extra.find(key);
    return it == extra.end() ? fallback : parse_option<int>(key, it->second, "an integer");
}

void SetHeader::set(std::string key, std::string value) {
    // The value changes in place, so the key keeps its position in the written header, as when a
    // writer replaces the "errors" entry from model_header.
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

void SetHeader::add(std::string key, std::string value) {
    entries.emplace_back(std::move(key), std::move(value));
}

void SetFile::header(const SetHeader& header) {
    line("KELVOR-SET 1");
    for (const auto& [key, value] : header.entries) line(key + ": " + value);
    line("section");
}

void SetFile::line(std::string_view text) {
    // The result is not tested here; the stream's error flag stays set until write_set reads it.
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

std::string format_number(double v) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308.
    // to_chars adds no terminator, hence the string built from buf to end.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::to_string(v);
}

SetHeader model_header(const ReferenceModel& model, const SetOptions& options,
                       std::string_view backend, std::string_view kind) {
    SetHeader header;
    header.set("name", options.name.empty() ? std::string(backend) : options.name);
    header.set("backend", std::string(backend));
    header.add("description", "Synthetic " + std::string(kind) + " set written by kelvor-mkset");
    header.add("description", "from the reference model; not a fit to data.");
    header.set("order-pdf", std::to_string(options.order_pdf));
    header.set("order-alphas", std::to_string(options.order_alphas));
    header.set("alphas-ref", format_number(model.alphas_mz) + " " + format_number(model.mz));
    header.set("masses", format_number(model.charm_mass) + " " +
                             format_number(model.bottom_mass) + " " +
                             format_number(model.top_mass));
    // Error members in eigenvector pairs where they pair up, one per
    // eigenvector otherwise; a writer whose family is built otherwise says so.
    if (options.members > 0)
        header.set("errors", options.members % 2 == 0 ? "hessian 68" : "symmhessian 68");
    return header;
}

ReferenceModel model_of(const ReferenceModel& model, const SetOptions& options) {
    ReferenceModel m = model;
    ModelShape& p = m.shape;
    const struct {
        const char* key;
        double* value;
        double lo, hi;
    } keys[] = {
        {"model-gluon-power", &p.gluon_power, 0.0, 0.4},
        {"model-sea-power", &p.sea_power, 0.0, 0.4},
        {"model-valence-power", &p.valence_power, 0.4, 1.0},
        {"model-up-valence-tail", &p.up_valence_tail, 2.0, 5.0},
        {"model-down-valence-tail", &p.down_valence_tail, 3.0, 6.0},
        {"model-strange", &p.strange_suppression, 0.2, 1.0},
        {"model-charm", &p.charm_fraction, 0.0, 1.0},
        {"model-spread", &p.member_spread, 0.1, 2.0},
        {"model-alphas-mz", &m.alphas_mz, 0.1, 0.13},
    };
    for (const auto& k : keys) {
        *k.value = options.option(k.key, *k.value);
        if (!(k.lo <= *k.value && *k.value <= k.hi))
            throw std::invalid_argument("option --" + std::string(k.key) + " must lie in " +
                                        format_number(k.lo) + " .. " + format_number(k.hi) +
                                        ", not " + format_number(*k.value));
    }
    return m;
}

bool write_set(const std::string& family, const std::string& path, const SetOptions& options,
               const ReferenceModel& model) {
    const Family* f = find_family(family);
    if (!f) {
        std::string known;
        for (const Family& each : families()) known += " " + std::string(each.key);
        std::fprintf(stderr, "kelvor-mkset: unknown family '%s' (known:%s)\n", family.c_str(),
                     known.c_str());
        return false;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "kelvor-mkset: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    bool ok = true;
    try {
        const ReferenceModel shaped = model_of(model, options);
        SetFile file(out);
        f->write(shaped, options, file);
        for (const auto& [key, value] : options.extra)
            if (!options.consulted.count(key))
                throw std::invalid_argument("the " + std::string(f->key) +
                                            " writer has no option --" + key);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvor-mkset: %s: %s\n", path.c_str(), e.what());
        ok = false;
    }
    if (std::ferror(out)) {
        std::fprintf(stderr, "kelvor-mkset: writing %s failed\n", path.c_str());
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        std::fprintf(stderr, "kelvor-mkset: closing %s failed: %s\n", path.c_str(),
                     std::strerror(errno));
        ok = false;
    }
    // never leave half a set behind for a loader to stumble on
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace kelvor::tools
