// A backend as the core sees it: the key of the set-file header, its five
// operations behind one uniform signature each, and its set form. Every
// backend folder ends with one such descriptor; the registry is the list of
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/set_header.hpp"

namespace kelvor::frame {
class Reader;
}

namespace kelvor::core {

// A set as its backend holds it once read: the tables of all its members and
// what it needs of the header. Built by the backend's open, then never
// changed (member state prepared once on first use, frame/member_state.hpp,
// excepted); shared by every slot and handle that holds it, and released
// with the last of them. A backend's set type derives from this.
struct SetData {
    SetData();
    virtual ~SetData() = default;
    SetData(const SetData&) = delete;
    SetData& operator=(const SetData&) = delete;

    std::int32_t nmem = 0;  // the highest member a caller may select
    std::int32_t ndef = 0;  // the set's second count, as NAME.ndef records it
    // Unique in the process and never reused: what a caller keeps between
    // calls (frame/caller_cache.hpp) is keyed on it.
    const std::uint64_t id;

    // The charm, bottom and top masses (GeV) the member uses, for families
    // that carry their own; false: the header's masses hold.
    virtual bool masses(std::int32_t member, double (&charm_bottom_top)[3]) const {
        (void)member;
        (void)charm_bottom_top;
        return false;
    }
};

// What a backend reads a set from: the reader positioned on the section's
// first line, and the header read before it.
struct SetSource {
    frame::Reader& reader;
    const SetHeader& header;
};

struct Backend {
    std::string_view key;                       // "h1", "mstw", ...
    void (*read)(std::int32_t* nset);
    void (*init)(std::int32_t* nset);           // wraps the family's own init arguments
    void (*pdf)(std::int32_t* mem);
    // photon may be null for families without one; they leave it untouched
    void (*evolve)(double* x, double* Q, double* f, double* photon);
    double (*alfa)(double* Q);
    bool has_photon = false;
    bool member_from_name_block = false;        // NNPDF: NAME.mem is set before each call
    // What the backend holds for slot nset, moved out of its reach (the slot
    // then holds nothing of this family), and its way back. The core sets a
    // slot's state aside before a load into it and puts it back if the load
    // stops; dropping what was set aside releases it. Everything the backend
    // keeps per slot goes with it, its entries of shared blocks included.
    // nullptr: the backend holds nothing per slot.
    std::shared_ptr<void> (*set_aside)(std::int32_t nset) = nullptr;
    void (*put_back)(std::int32_t nset, std::shared_ptr<void> kept) = nullptr;

    // The set form. The family's read(nset) is attach(nset, open(source)).
    // open reads the section into a new set; any fault is a fatal stop and
    // leaves nothing behind.
    std::shared_ptr<const SetData> (*open)(const SetSource& source) = nullptr;
    // Makes the set slot nset's for the family's own entry operations: its
    // store, and its entries of the shared blocks (NAME's counts, masses).
    void (*attach)(std::int32_t nset, std::shared_ptr<const SetData> set) = nullptr;
    // x*f of member 0..nmem at (x, Q) into f[0..12]; photon as evolve. Reads
    // nothing of slots or shared blocks: safe from many threads at once.
    void (*xfx)(const SetData& set, std::int32_t member, double x, double Q, double* f,
                double* photon) = nullptr;
    double (*alphas)(const SetData& set, std::int32_t member, double Q) = nullptr;
    // n points of one member: f[13*i .. 13*i+12] and photon[i] (n entries,
    // zeroed by the caller) at (x[i], Q[i]), bit for bit what xfx gives point
    // by point; a stop at a point leaves the points before it written.
    // nullptr: the core runs xfx point by point.
    void (*xfx_points)(const SetData& set, std::int32_t member, std::size_t n, const double* x,
                       const double* Q, double* f, double* photon) = nullptr;
};

// x*f of n points through the family's batch path, or point by point.
void evaluate_points(const Backend& backend, const SetData& set, std::int32_t member, std::size_t n,
                     const double* x, const double* Q, double* f, double* photon);

// The registered backends; nullptr for an unknown key.
const Backend* find_backend(std::string_view key);

// For a family's read(nset): the reader of the load in progress and slot
// nset's header.
SetSource slot_source(std::int32_t nset);

}  // namespace kelvor::core
