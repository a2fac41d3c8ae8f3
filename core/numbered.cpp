// The numbered-set interface: pdfset, structm, structp and their companions,
// set numbers resolved through the set index (core/set_index.hpp), read at
// each pdfset, whole, so a fault anywhere in it is reported, never silently
// passed over.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/fail.hpp"
#include "core/text.hpp"
#include "core/guard.hpp"
#include "core/load.hpp"
#include "core/paths.hpp"
#include "core/set_index.hpp"
#include "core/slot_calls.hpp"
#include "core/slots.hpp"
#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "kelvor/numbered.h"

extern "C" {
// Holds the x and Q**2 limits of the member pdfset chose last. pdfset replaces all four fields
// together, and count_evaluation compares every evaluation against them.
struct kelvor_w50513_block W50513;
}
// Four doubles one after another, as a COMMON block of them sees them.
static_assert(sizeof(kelvor_w50513_block) == 4 * sizeof(double) &&
              offsetof(kelvor_w50513_block, q2max) == 3 * sizeof(double));

namespace kelvor::core {
namespace {

// What zepglsta holds: counts and extremes of the numbered-set evaluations.
enum Statistic : std::size_t {
    // Each value is an index into zepglsta.values, where counts and extremes alike are kept as
    // doubles.
    evaluations = 0,
    x_below = 1,
    x_above = 2,
    q2_below = 3,
    q2_above = 4,
    smallest_x = 5,
    largest_x = 6,
    smallest_q2 = 7,
    largest_q2 = 8,
    sets_selected = 9,
};

// The slot of the set pdfset selected last (0: none yet), and the slot the
// next new file goes into.
int selected = 0;
// Moves on only after a load has succeeded, and wraps from slot_count back to 1, so new files
// replace the slots in rotation.
int next_place = 1;

// std::to_chars without a precision writes the fewest digits that read back as the same double, so
// a rejected set number such as 10050.5 appears in the message unrounded.
std::string shortest(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

// Equal spellings are settled without touching the file system. Otherwise equivalent() recognises
// one file reached by two paths, such as through a link; an error from it counts as "different",
// which leads to a fresh load instead of a stop.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The slot already holding the file, or 0.
int slot_holding(const std::string& path) {
    for (int n = 1; n <= slot_count; ++n) {
        const Slot& s = slot(n, "pdfset");
        // The loaded test comes first because a slot without a usable set may still carry a path.
        if (s.loaded && same_file(s.file, path)) return n;
    }
    return 0;
}

int selected_slot(const char* caller) {
    if (selected == 0) fail(std::string(caller) + ": no set is selected: call pdfset first");
    Slot& s = slot(selected, caller);
    // The slot is tested again at each use because the slot interface can load into the same slot
    // after pdfset chose it.
    if (!s.loaded)
        fail(std::string(caller) + ": slot " + std::to_string(selected) + " holds no set");
    return selected;
}

void count_evaluation(double x, double q) {
    double* v = zepglsta.values;
    const double q2 = q * q;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The first evaluation opens the extremes at +inf and -inf so that any ordinary value replaces
    // them. With a NaN argument every comparison below is false: the evaluation is counted, but no
    // limit count or extreme changes.
    if (v[evaluations] == 0.0) {  // no extremes yet (NaN arguments never give one)
        v[smallest_x] = v[smallest_q2] = inf;
        v[largest_x] = v[largest_q2] = -inf;
    }
    v[evaluations] += 1.0;
    // The limits are those of the member selected last, and values exactly on a limit count as
    // inside. The scale is squared before its tests, so Q = 10 is compared as 100.
    if (x < W50513.xmin) v[x_below] += 1.0;
    if (x > W50513.xmax) v[x_above] += 1.0;
    if (q2 < W50513.q2min) v[q2_below] += 1.0;
    if (q2 > W50513.q2max) v[q2_above] += 1.0;
    if (x < v[smallest_x]) v[smallest_x] = x;
    if (x > v[largest_x]) v[largest_x] = x;
    if (q2 < v[smallest_q2]) v[smallest_q2] = q2;
    if (q2 > v[largest_q2]) v[largest_q2] = q2;
}

// The thirteen densities of the selected set, counted in the statistics.
void densities(double* x, double* scale, double* f, const char* caller) {
    double photon = 0;
    evolve(selected_slot(caller), *x, *scale, f, &photon, caller);
    count_evaluation(*x, *scale);
}

// f is indexed by flavour + 6: f[4] is flavour -2, f[8] is flavour 2 and f[6] is the gluon. The
// valence parts are quark minus antiquark, so upv = f[8] - f[4], while the sea values are the
// antiquark entries themselves. Strange to top are taken from the positive flavours, f[9] to
// f[12].
void components(const double* f, double* upv, double* dnv, double* usea, double* dsea,
                double* str, double* chm, double* bot, double* top, double* glu) {
    *upv = f[8] - f[4];
    *dnv = f[7] - f[5];
    *usea = f[4];
    *dsea = f[5];
    *str = f[9];
    *chm = f[10];
    *bot = f[11];
    *top = f[12];
    *glu = f[6];
}

void print_description(int nset, const char* caller) {
    const Slot& s = slot(nset, caller);
    if (!s.loaded) fail(std::string(caller) + ": slot " + std::to_string(nset) + " holds no set");
    // A set without description lines is still identified, by its name.
    if (s.header.description.empty()) {
        frame::message().text(s.header.name).emit();
        return;
    }
    for (const std::string& line : s.header.description) frame::message().text(line).emit();
}

// A count as an integer where it fits one, else as a real.
void count_line(const char* label, double count) {
    frame::Message m = frame::message();
    m.text(label);
    // The test guards the cast: converting a double above 2147483647 to int32_t would be
    // undefined.
    if (count <= static_cast<double>(INT32_MAX))
        m.integer(static_cast<std::int32_t>(count));
    else
        m.real(count);
    m.emit();
}

}  // namespace
}  // namespace kelvor::core

using namespace kelvor::core;

extern "C" {

void pdfset(const char* parm, double* value, size_t parm_len) {
    c_entry([&] {
        slot_init();
        const std::string_view word = trimmed(std::string_view(parm, parm_len));
        std::string upper(word);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper != "DEFAULT")
            fail("pdfset: parameter '" + std::string(word) +
                 "' is not known: entry 1 must be DEFAULT, with the set number as its value");
        const double number = value[0];
        if (!(number >= 0.0 && number <= 999999999.0) || number != std::floor(number))
            fail("pdfset: the set number " + shortest(number) +
                 " is not a whole number of 0..999999999");
        const auto n = static_cast<std::int64_t>(number);

        const std::string index = pdfsets_index_path();
        const std::vector<SetIndexEntry> entries = read_set_index(index, "pdfset");
        const SetIndexEntry* entry = nullptr;
        for (const auto& e : entries)
            if (e.first <= n && n <= e.last) entry = &e;
        if (entry == nullptr)
            fail("pdfset: set number " + std::to_string(n) + " is not in the set index " + index);

        const std::string& file = entry->path;
        const int member = static_cast<int>(n - entry->first);
        int place = slot_holding(file);
        // The member must be one of the file's; a file loaded for it that lacks
        // it is unloaded again, leaving the slot's previous set.
        const auto select = [&] {
            const int nmem = NAME.nmem[place - 1];
            if (member > nmem)
                fail("pdfset: " + index + ":" + std::to_string(entry->line) + ": set number " +
                     std::to_string(n) + " selects member " + std::to_string(member) + " of " +
                     entry->file + ", which holds members 0.." + std::to_string(nmem));
            select_member(place, member, "pdfset");
        };
        if (place == 0) {
            place = next_place;
            load_set(place, file, "pdfset", select);
            next_place = place % slot_count + 1;
        } else {
            select();
        }

        std::int32_t nset = place, mem = member;
        kelvor_w50513_block range{};
        getxminm(&nset, &mem, &range.xmin);
        getxmaxm(&nset, &mem, &range.xmax);
        getq2minm(&nset, &mem, &range.q2min);
        getq2maxm(&nset, &mem, &range.q2max);
        W50513 = range;
        selected = place;
        set_default_slot(place);  // alphaspdf and the other slotless calls answer this set
        zepglsta.values[sets_selected] += 1.0;
    });
}

void structm(double* x, double* scale, double* upv, double* dnv, double* usea, double* dsea,
             double* str, double* chm, double* bot, double* top, double* glu) {
    c_entry([&] {
        double f[13];
        densities(x, scale, f, "structm");
        components(f, upv, dnv, usea, dsea, str, chm, bot, top, glu);
    });
}

void structp(double* x, double* scale, double*, int32_t*, double* upv, double* dnv,
             double* usea, double* dsea, double* str, double* chm, double* bot, double* top,
             double* glu) {
    c_entry([&] {
        double f[13];
        densities(x, scale, f, "structp");
        components(f, upv, dnv, usea, dsea, str, chm, bot, top, glu);
    });
}

void pftopdg(double* x, double* scale, double* f) {
    c_entry([&] { densities(x, scale, f, "pftopdg"); });
}

void getdesc(void) {
    c_entry([&] { print_description(selected_slot("getdesc"), "getdesc"); });
}

void getdescm(int32_t* nset) { c_entry([&] { print_description(*nset, "getdescm"); }); }

void pdfsta(void) {
    slot_init();
    const double* v = zepglsta.values;
    count_line("Density evaluations of the numbered sets:", v[evaluations]);
    count_line("x below the selected set's range:", v[x_below]);
    count_line("x above the selected set's range:", v[x_above]);
    count_line("Q**2 below the selected set's range:", v[q2_below]);
    count_line("Q**2 above the selected set's range:", v[q2_above]);
    // Before the first evaluation the stored extremes have not been opened by count_evaluation and
    // mean nothing, so the range lines are left out. They are also left out when only NaN
    // arguments were seen, since the smallest is then still +inf and the largest -inf.
    const bool seen = v[evaluations] > 0.0;
    if (seen && v[smallest_x] <= v[largest_x])
        kelvor::frame::message().text("x from ").real(v[smallest_x]).text(" to ").real(v[largest_x]).emit();
    if (seen && v[smallest_q2] <= v[largest_q2])
        kelvor::frame::message()
            .text("Q**2 from ")
            .real(v[smallest_q2])
            .text(" to ")
            .real(v[largest_q2])
            .emit();
    count_line("Sets selected with pdfset:", v[sets_selected]);
}

}  // extern "C"
