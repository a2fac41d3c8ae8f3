// What the fuzz targets share: the library set up for hostile input (stops
// throw, messages go nowhere), a private directory for the files an input is
// written to, views of what a caller sees of a slot, and the way a target
// reports a finding. A stop is the library's answer to bad input, not a
// finding; a crash, a sanitizer report, a hang or a broken invariant is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/stop.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kelvor::fuzz {

// Once per process: fatal stops throw frame::Stopped, and the library's
// message lines go to /dev/null (KELVOR_FUZZ_VERBOSE=1 keeps them on stdout).
void prepare();

// A directory of this process's own, removed at exit.
const std::string& work_dir();

// Writes the bytes to a file of the work directory and returns its path.
std::string write_file(const std::string& name, const void* data, std::size_t size);

// Writes a valid set of a family with the library's set writer; a set that
// cannot be written is a finding (the target cannot run without it).
std::string write_set(const std::string& family, const std::string& name, int members);

// Whether the family's set writer is built into this program.
bool has_family(const std::string& family);

// Runs f; false if it stopped (its status in *status).
template <class F>
bool returns(F&& f, int* status = nullptr) {
    try {
        f();
        return true;
    } catch (const frame::Stopped& s) {
        if (status) *status = s.status;
        return false;
    }
}

// Loads a file into a slot through the public interface (member 0 selected).
void load(int slot, const std::string& path);

// Everything a caller sees of a slot, as bit patterns: densities and photon
// at a few points of the selected member, alpha_s at a few scales, the
// member, NAME's entries and the masses. A call that stops enters its
// status. Taking a view changes nothing in the library.
using SlotView = std::vector<std::uint64_t>;
SlotView view(int slot);

// Selects members of the set in the slot and evaluates densities, photon and
// alpha_s over a spread of points in and around its ranges; stops allowed.
void exercise(int slot);

// The fixed neighbours of a family target: slot 1 holds a second copy of
// the family's set, slot 3 a set of another family (when one is built),
// slot 2 the set the inputs go into. check_neighbours() reports a finding
// if a load into slot 2 changed what slots 1 or 3 give.
void load_neighbours(const std::string& family);
void check_neighbours();

// The text with every line end that is not CRLF made CRLF: the same lines.
std::string with_crlf(const std::string& text);

// Prints the finding on standard error and aborts, so that the fuzzer keeps
// the input.
[[noreturn]] void finding(const std::string& what);

}  // namespace kelvor::fuzz
