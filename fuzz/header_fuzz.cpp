// The set-file header on arbitrary bytes. Each input is read as a header on
// its own (plain, and with CRLF line ends: both must give the same header or
// the same message), then loaded as a whole set file into slot 2, which holds
// a good set before: the backend the header names reads whatever follows its
// "section" line. A load that stops must leave slot 2 as it was, and the
// other slots never change.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/header.hpp"
#include "frame/message.hpp"
#include "frame/reader.hpp"
#include "fuzz/harness.hpp"

namespace {

using namespace kelvor;
using fuzz::finding;

void add(std::string& out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}
void add(std::string& out, const std::string& s) {
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

// The header as a text of its values (or the message it stopped with), and
// the line the reader stands on after it.
std::string read(const std::string& text) {
    frame::Reader reader("fuzz-header", text);
    core::SetHeader h;
    std::string out;
    {
        frame::MessageLog log;
        if (!fuzz::returns([&] { h = core::read_header(reader); })) return "stopped " + log.text();
        if (!log.text().empty()) finding("the header wrote a line without stopping");
    }
    if (h.name.empty() || h.backend.empty()) finding("a header without a name or a backend");
    if (!(h.order_pdf >= 0 && h.order_pdf <= 2 && h.order_alphas >= 0 && h.order_alphas <= 2))
        finding("an order outside 0..2");
    if (!(h.xmin <= h.xmax) || !(h.q2min <= h.q2max)) finding("a range with min > max");
    if (!(h.errors_cl > 0.0 && h.errors_cl < 100.0)) finding("a confidence level outside (0, 100)");
    add(out, h.name);
    add(out, h.backend);
    out += std::to_string(h.backend_line) + ' ';
    for (const auto& d : h.description) add(out, d);
    out += std::to_string(h.order_pdf) + ' ' + std::to_string(h.order_alphas) + ' ';
    for (double v : {h.q2fit, h.alphas_ref, h.alphas_ref_q, h.lambda4, h.lambda5, h.charm_mass,
                     h.bottom_mass, h.top_mass, h.xmin, h.xmax, h.q2min, h.q2max, h.errors_cl})
        add(out, v);
    add(out, h.errors);
    for (const auto& [member, values] : h.parameters) {
        out += std::to_string(member) + ' ';
        for (double v : values) add(out, v);
    }
    out += " line " + std::to_string(reader.line());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare();
    fuzz::load_neighbours(fuzz::has_family("h1") ? "h1" : "mstw");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string plain = read(text);
    if (read(fuzz::with_crlf(text)) != plain)
        finding("the header with CRLF line ends reads differently");

    const std::string path = fuzz::write_file("input.set", data, size);
    const fuzz::SlotView before = fuzz::view(2);
    if (fuzz::returns([&] { fuzz::load(2, path); })) {
        fuzz::exercise(2);
    } else if (fuzz::view(2) != before) {
        finding("a load that stopped changed what slot 2 gives");
    }
    fuzz::check_neighbours();
    return 0;
}
