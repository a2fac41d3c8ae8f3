/*
 * Drives the library through its public calls and turns what a slot gives into plain words that
 * can be compared. prepare() must come first, because returns() can only catch a stop once the
 * throwing handler is installed. load_neighbours() then fills the slots and keeps views of slots 1
 * and 3 as the baseline that check_neighbours() compares with after each input. Broken
 * expectations end in finding(), which does not return.
 */
#include "fuzz/harness.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::fuzz {

namespace {

// Unwinds out of frame::stop() before it reaches std::exit, up to the nearest returns().
void throw_stopped(int status) { throw frame::Stopped{status}; }

std::string make_work_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvor-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real directory name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) finding("cannot make a work directory " + pattern);
    return pattern;
}

void remove_work_dir() {
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ec;
    std::filesystem::remove_all(work_dir(), ec);
}

constexpr std::uint64_t stopped_mark = 0x5354'4f50'0000'0000ull;  // "STOP" and the status

// Bit patterns let a NaN equal itself when views are compared, and keep 0.0 apart from -0.0.
void put(SlotView& v, double d) { v.push_back(std::bit_cast<std::uint64_t>(d)); }
void put_stop(SlotView& v, int status) {
    // The cast to 32 bits stops a negative status from sign-extending over the mark: -10 enters as
    // 0x53544f50fffffff6.
    v.push_back(stopped_mark | static_cast<std::uint32_t>(status));
}

}  // namespace

void prepare() {
    frame::set_stop_handler(throw_stopped);
    const char* verbose = std::getenv("KELVOR_FUZZ_VERBOSE");
    if (!(verbose && *verbose == '1')) {
        // Stays open for the life of the process, since the library keeps writing to it and
        // flushes it at each stop.
        static std::FILE* null = std::fopen("/dev/null", "w");
        if (null == nullptr) finding("cannot open /dev/null");
        frame::set_output(null);
    }
    (void)work_dir();
}

const std::string& work_dir() {
    // never destroyed: the exit handler that removes it runs after the
    // destructors of statics made later
    static const std::string* dir = [] {
        auto* d = new std::string(make_work_dir());
        std::atexit(remove_work_dir);
        return d;
    }();
    return *dir;
}

std::string write_file(const std::string& name, const void* data, std::size_t size) {
    const std::string path = work_dir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) finding("cannot write " + path);
    // A short write is only noted here, so that the file is still closed; fclose also reports
    // errors from flushing the buffer.
    const bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) finding("cannot write " + path);
    return path;
}

std::string write_set(const std::string& family, const std::string& name, int members) {
    tools::SetOptions options;
    options.name = name;
    options.members = members;
    const std::string path = work_dir() + "/" + name;
    if (!tools::write_set(family, path, options))
        finding("the " + family + " writer cannot write a set of " + std::to_string(members) +
                " members");
    return path;
}

bool has_family(const std::string& family) { return tools::find_family(family) != nullptr; }

// Does not catch a stop: callers that expect one wrap the call in returns().
void load(int slot, const std::string& path) {
    std::int32_t n = slot;
    initpdfsetbynamem(&n, path.data(), path.size());
}

SlotView view(int slot) {
    SlotView v;
    std::int32_t n = slot;
    // The -1 gives the words pushed below a fixed value if a call stops before setting its result.
    std::int32_t member = -1, members = -1;
    int status = 0;
    if (!returns([&] { getnmem(&n, &member); }, &status)) put_stop(v, status);
    if (!returns([&] { numberpdfm(&n, &members); }, &status)) put_stop(v, status);
    v.push_back(static_cast<std::uint32_t>(member));
    v.push_back(static_cast<std::uint32_t>(members));
    const std::size_t s = static_cast<std::size_t>(slot - 1);
    char name[17] = {};
    std::memcpy(name, NAME.name[s], 16);
    // The 16 name bytes enter as two 8-byte words.
    for (int k = 0; k < 16; k += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, name + k, 8);
        v.push_back(w);
    }
    v.push_back(static_cast<std::uint32_t>(NAME.nmem[s]));
    v.push_back(static_cast<std::uint32_t>(NAME.ndef[s]));
    put(v, masses_ZEP.charm[s]);
    put(v, masses_ZEP.bottom[s]);
    put(v, masses_ZEP.top[s]);
    for (double x : {1e-3, 0.1, 0.5})
        for (double Q : {2.0, 10.0, 100.0}) {
            double f[13], photon = 0.0;
            // The densities count only if the call returned; after a stop f may be unset or partly
            // filled, so the status stands in for all 14 values.
            if (returns([&] { evolvepdfphotonm(&n, &x, &Q, f, &photon); }, &status)) {
                for (double d : f) put(v, d);
                put(v, photon);
            } else {
                put_stop(v, status);
            }
        }
    for (double Q : {2.0, 10.0, 100.0}) {
        double a = 0.0;
        if (returns([&] { a = alphaspdfm(&n, &Q); }, &status))
            put(v, a);
        else
            put_stop(v, status);
    }
    return v;
}

void exercise(int slot) {
    std::int32_t n = slot, nmem = 0;
    if (!returns([&] { numberpdfm(&n, &nmem); })) return;
    // First, second, middle and last member: nmem = 5 gives 0, 1, 2, 5. Sorting puts duplicates
    // side by side for unique, so nmem = 1 leaves 0, 1. With nmem = 0 the 1 remains and is skipped
    // in the loop.
    std::vector<std::int32_t> members{0, 1, nmem / 2, nmem};
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());

    for (std::int32_t m : members) {
        if (m > nmem || !returns([&] { initpdfm(&n, &m); })) continue;
        double xmin = 1e-6, xmax = 1.0, q2min = 1.0, q2max = 1e8;
        // A stop here skips the remaining getters, and their limits keep the defaults above.
        returns([&] {
            getxminm(&n, &m, &xmin);
            getxmaxm(&n, &m, &xmax);
            getq2minm(&n, &m, &q2min);
            getq2maxm(&n, &m, &q2max);
        });
        std::vector<double> xs{1e-7, 1e-5, 1e-3, 0.05, 0.3, 0.7, 0.99, 1.0};
        // Each limit is tried exactly and one representable step to either side, where range
        // checks change their answer.
        for (double x : {xmin, xmax}) {
            xs.push_back(x);
            xs.push_back(std::nextafter(x, 0.0));
            xs.push_back(std::nextafter(x, 2.0));
        }
        std::vector<double> qs{0.5, 1.0, 1.3, 2.0, 5.0, 30.0, 300.0, 1e4};
        for (double q2 : {q2min, q2max}) {
            // The limits are in Q squared, while the evaluation calls take Q.
            const double Q = std::sqrt(q2);
            qs.push_back(Q);
            qs.push_back(std::nextafter(Q, 0.0));
            qs.push_back(std::nextafter(Q, 1e300));
        }
        // 14 scales by 14 x values make 196 density calls per member. Each call has its own
        // returns(), so a stop ends that point only.
        for (double Q : qs) {
            for (double x : xs) {
                double f[13], photon = 0.0;
                returns([&] { evolvepdfphotonm(&n, &x, &Q, f, &photon); });
            }
            returns([&] { (void)alphaspdfm(&n, &Q); });
        }
    }
}

namespace {
SlotView neighbour_views[2];
bool has_third = false;
}  // namespace

void load_neighbours(const std::string& family) {
    const std::string own = write_set(family, "neighbour-" + family + ".set", 1);
    if (!returns([&] { load(1, own); }) || !returns([&] { load(2, own); }))
        finding("the " + family + " writer's own set does not load");
    std::string other;
    // Takes the first built family that differs from the one under test; if there is none, slot 3
    // is left out of the checks.
    for (const char* f : {"h1", "mstw"})
        if (family != f && has_family(f)) {
            other = f;
            break;
        }
    if (!other.empty()) {
        const std::string path = write_set(other, "neighbour-" + other + ".set", 1);
        if (!returns([&] { load(3, path); }))
            finding("the " + other + " writer's own set does not load");
        has_third = true;
    }
    // Taken after all the loads, so the baseline already includes whatever loading the other slots
    // did.
    neighbour_views[0] = view(1);
    if (has_third) neighbour_views[1] = view(3);
}

void check_neighbours() {
    // Needs load_neighbours() first: a view is never empty, so it would differ from an unfilled
    // baseline.
    if (view(1) != neighbour_views[0]) finding("what slot 1 gives changed by a load into slot 2");
    if (has_third && view(3) != neighbour_views[1])
        finding("what slot 3 gives changed by a load into slot 2");
}

std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A line end that already has its CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n". The k
        // == 0 test keeps text[k - 1] inside the text.
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) out.push_back('\r');
        out.push_back(text[k]);
    }
    return out;
}

void finding(const std::string& what) {
    std::fprintf(stderr, "kelvor fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    // abort skips exit handlers, so the work directory and the files in it remain after a finding.
    std::abort();
}

}  // namespace kelvor::fuzz
