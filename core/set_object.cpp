// Sets as objects: kelvor_open reads a set file into a new set of its
// family, which handles share; evaluation passes set and member straight to
// the family's set form. Stops inside a call come back as its failure.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/backend.hpp"
#include "core/fail.hpp"
#include "core/guard.hpp"
#include "core/header.hpp"
#include "core/load.hpp"
#include "frame/reader.hpp"
#include "frame/thread_state.hpp"
#include "kelvor/set.h"

namespace kelvor::core {

namespace {
std::atomic<std::uint64_t> next_set_id{1};
}

SetData::SetData() : id(next_set_id.fetch_add(1, std::memory_order_relaxed)) {}

// What a handle refers to: the file, its header, its family and its set.
struct OpenSet {
    std::string path;
    SetHeader header;
    const Backend* backend = nullptr;
    std::shared_ptr<const SetData> data;
};

namespace {

KELVOR_THREAD_STATE std::string last_error;  // this thread's last failure

std::shared_ptr<const OpenSet> open_set(const std::string& name) {
    if (name.empty()) fail("kelvor_open: the set name is empty");
    frame::Reader reader = frame::Reader::open_file(resolve_set_name(name));
    auto set = std::make_shared<OpenSet>();
    set->header = read_header(reader);
    set->path = reader.path();
    set->backend = find_backend(set->header.backend);
    if (!set->backend)
        fail(reader.path() + ":" + std::to_string(set->header.backend_line) + ": unknown backend '" +
             set->header.backend + "'");
    if (!set->backend->open || !set->backend->xfx)
        fail("kelvor_open: " + reader.path() + ": sets of the family '" + set->header.backend +
             "' cannot be opened as objects yet; load them into a slot");
    set->data = set->backend->open(SetSource{reader, set->header});
    return set;
}

// Runs the call; a stop becomes its failure status with the message kept.
template <class Call>
int returning(Call&& call) {
    try {
        run_guarded(std::forward<Call>(call));
        return 0;
    } catch (const CallFailure& f) {
        last_error = f.message;
        return f.status != 0 ? f.status : 1;
    }
}

[[noreturn, gnu::cold, gnu::noinline]] void fail_member(const OpenSet& s, std::int32_t member,
                                                      const char* caller) {
    fail(std::string(caller) + ": member " + std::to_string(member) + " is outside 0.." +
         std::to_string(s.data->nmem) + " of set " + s.header.name + " (" + s.path + ")");
}

// The test inline, its message out of the way of the evaluations.
void check_member(const OpenSet& s, std::int32_t member, const char* caller) {
    if (member < 0 || member > s.data->nmem) [[unlikely]]
        fail_member(s, member, caller);
}

void evaluate(const OpenSet& s, std::int32_t member, double x, double Q, double* f,
              double* photon) {
    // Copied from zeros rather than set: the compiler makes a loop or a memset
    // of this size a string instruction, slow to start for 104 bytes.
    static constexpr double zeros[13] = {};
    std::memcpy(f, zeros, sizeof zeros);
    *photon = 0.0;
    s.backend->xfx(*s.data, member, x, Q, f, photon);
}

}  // namespace

void evaluate_points(const Backend& backend, const SetData& set, std::int32_t member, std::size_t n,
                     const double* x, const double* Q, double* f, double* photon) {
    if (backend.xfx_points) return backend.xfx_points(set, member, n, x, Q, f, photon);
    for (std::size_t i = 0; i < n; ++i) backend.xfx(set, member, x[i], Q[i], f + 13 * i, photon + i);
}

}  // namespace kelvor::core

struct kelvor_set {
    std::shared_ptr<const kelvor::core::OpenSet> held;
};

using kelvor::core::OpenSet;

namespace {
[[noreturn, gnu::cold, gnu::noinline]] void fail_null(const char* caller) {
    kelvor::core::fail(std::string(caller) + ": the set is NULL");
}

const OpenSet& of(const kelvor_set* set, const char* caller) {
    if (set == nullptr) [[unlikely]]
        fail_null(caller);
    return *set->held;
}
}  // namespace

extern "C" {

kelvor_set* kelvor_open(const char* name) {
    kelvor_set* opened = nullptr;
    const int status = kelvor::core::returning([&] {
        if (name == nullptr) kelvor::core::fail("kelvor_open: the set name is NULL");
        opened = new kelvor_set{kelvor::core::open_set(name)};
    });
    return status == 0 ? opened : nullptr;
}

void kelvor_close(kelvor_set* set) { delete set; }

int32_t kelvor_members(const kelvor_set* set) { return set ? set->held->data->nmem + 1 : 0; }
const char* kelvor_family(const kelvor_set* set) {
    return set ? set->held->header.backend.c_str() : "";
}
const char* kelvor_name(const kelvor_set* set) { return set ? set->held->header.name.c_str() : ""; }
const char* kelvor_path(const kelvor_set* set) { return set ? set->held->path.c_str() : ""; }

int kelvor_xfx_photon(const kelvor_set* set, int32_t member, double x, double Q, double f[13],
                      double* photon) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_xfx_photon");
        kelvor::core::check_member(s, member, "kelvor_xfx_photon");
        kelvor::core::evaluate(s, member, x, Q, f, photon);
    });
}

int kelvor_xfx(const kelvor_set* set, int32_t member, double x, double Q, double f[13]) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_xfx");
        kelvor::core::check_member(s, member, "kelvor_xfx");
        double photon = 0.0;
        kelvor::core::evaluate(s, member, x, Q, f, &photon);
    });
}

int kelvor_alphas(const kelvor_set* set, int32_t member, double Q, double* alphas) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_alphas");
        kelvor::core::check_member(s, member, "kelvor_alphas");
        if (!s.backend->alphas)
            kelvor::core::fail("kelvor_alphas: the family '" + s.header.backend +
                               "' has no alpha_s for sets as objects yet");
        *alphas = s.backend->alphas(*s.data, member, Q);
    });
}

int kelvor_xfx_members(const kelvor_set* set, double x, double Q, double* f) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_xfx_members");
        double photon = 0.0;
        for (std::int32_t m = 0; m <= s.data->nmem; ++m)
            kelvor::core::evaluate(s, m, x, Q, f + 13 * static_cast<std::size_t>(m), &photon);
    });
}

int kelvor_xfx_photon_members(const kelvor_set* set, double x, double Q, double* f,
                              double* photon) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_xfx_photon_members");
        for (std::int32_t m = 0; m <= s.data->nmem; ++m)
            kelvor::core::evaluate(s, m, x, Q, f + 13 * static_cast<std::size_t>(m), photon + m);
    });
}

int kelvor_xfx_points(const kelvor_set* set, int32_t member, size_t n, const double* x,
                      const double* Q, double* f) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_xfx_points");
        kelvor::core::check_member(s, member, "kelvor_xfx_points");
        std::fill_n(f, 13 * n, 0.0);
        std::vector<double> photon(n, 0.0);
        kelvor::core::evaluate_points(*s.backend, *s.data, member, n, x, Q, f, photon.data());
    });
}

int kelvor_header_number(const kelvor_set* set, const char* key, int32_t index, double* value) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_header_number");
        const kelvor::core::SetHeader& h = s.header;
        const std::string k = key ? key : "";
        const auto pick = [&](std::initializer_list<double> values) {
            if (index < 0 || static_cast<std::size_t>(index) >= values.size())
                kelvor::core::fail("kelvor_header_number: '" + k + "' has no value " +
                                   std::to_string(index));
            *value = values.begin()[index];
        };
        if (k == "order-pdf") pick({static_cast<double>(h.order_pdf)});
        else if (k == "order-alphas") pick({static_cast<double>(h.order_alphas)});
        else if (k == "q2fit") pick({h.q2fit});
        else if (k == "lambda4") pick({h.lambda4});
        else if (k == "lambda5") pick({h.lambda5});
        else if (k == "alphas-ref") pick({h.alphas_ref, h.alphas_ref_q});
        else if (k == "masses") pick({h.charm_mass, h.bottom_mass, h.top_mass});
        else if (k == "x-range") pick({h.xmin, h.xmax});
        else if (k == "q2-range") pick({h.q2min, h.q2max});
        else if (k == "errors") pick({h.errors_cl});
        else kelvor::core::fail("kelvor_header_number: no number under the key '" + k + "'");
    });
}

const char* kelvor_header_text(const kelvor_set* set, const char* key, int32_t index) {
    if (set == nullptr || key == nullptr) return nullptr;
    const kelvor::core::SetHeader& h = set->held->header;
    const std::string_view k = key;
    if (k == "name") return index == 0 ? h.name.c_str() : nullptr;
    if (k == "backend") return index == 0 ? h.backend.c_str() : nullptr;
    if (k == "errors") return index == 0 ? h.errors.c_str() : nullptr;
    if (k == "description")
        return index >= 0 && static_cast<std::size_t>(index) < h.description.size()
                   ? h.description[static_cast<std::size_t>(index)].c_str()
                   : nullptr;
    return nullptr;
}

int32_t kelvor_parameters(const kelvor_set* set, int32_t member, double* values, int32_t capacity) {
    if (set == nullptr) return 0;
    for (const auto& [m, v] : set->held->header.parameters) {
        if (m != member) continue;
        for (std::size_t i = 0; i < v.size() && static_cast<std::int64_t>(i) < capacity; ++i)
            values[i] = v[i];
        return static_cast<int32_t>(v.size());
    }
    return 0;
}

int kelvor_has_photon(const kelvor_set* set) { return set && set->held->backend->has_photon ? 1 : 0; }

int kelvor_masses(const kelvor_set* set, int32_t member, double masses[3]) {
    return kelvor::core::returning([&] {
        const OpenSet& s = of(set, "kelvor_masses");
        kelvor::core::check_member(s, member, "kelvor_masses");
        double own[3];
        if (s.data->masses(member, own)) {
            std::memcpy(masses, own, sizeof own);
            return;
        }
        masses[0] = s.header.charm_mass;
        masses[1] = s.header.bottom_mass;
        masses[2] = s.header.top_mass;
    });
}

const char* kelvor_error(void) { return kelvor::core::last_error.c_str(); }

}  // extern "C"
