#include "core/load.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/fail.hpp"
#include "core/header.hpp"
#include "core/paths.hpp"
#include "core/slots.hpp"
#include "frame/reader.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::core {

namespace {

// The reader is the channel only while the backend reads its section.
struct ChannelScope {
    explicit ChannelScope(frame::Reader& r) { frame::set_channel(&r); }
    ~ChannelScope() { frame::set_channel(nullptr); }
};

void publish_header(int nset, const SetHeader& h) {
    const std::size_t s = static_cast<std::size_t>(nset - 1);
    std::memset(NAME.name[s], ' ', sizeof NAME.name[s]);
    std::memcpy(NAME.name[s], h.name.data(), std::min(h.name.size(), sizeof NAME.name[s]));
    NAME.nmem[s] = 0;
    NAME.ndef[s] = 0;
    // Backends that carry their own masses overwrite these.
    masses_ZEP.charm[s] = h.charm_mass;
    masses_ZEP.bottom[s] = h.bottom_mass;
    masses_ZEP.top[s] = h.top_mass;
}

}  // namespace

namespace {

// The file a set name stands for, or "" if it is in no set directory.
std::string find_set_file(const std::string& name, const std::vector<std::string>& directories) {
    if (name.find('/') != std::string::npos) return name;
    for (const std::string& dir : directories) {
        std::string path = dir + "/" + name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

std::string path_of_set(const std::string& name, const char* caller) {
    const std::vector<std::string> directories = pdfsets_directories();
    std::string path = find_set_file(name, directories);
    if (path.empty()) {
        std::string searched;
        for (const std::string& dir : directories) searched += (searched.empty() ? "" : ", ") + dir;
        fail(std::string(caller) + ": no set file '" + name + "' in the set directories " + searched +
             " (KELVOR_PDFSETS_PATH lists them, separated by ':'); './" + name +
             "' names the file of the current directory");
    }
    return path;
}

}  // namespace

std::string resolve_set_name(const std::string& name) {
    const std::vector<std::string> directories = pdfsets_directories();
    const std::string path = find_set_file(name, directories);
    return path.empty() ? directories.front() + "/" + name : path;
}

namespace {

// What a load or a member selection may change outside the backend: restored
// when the call stops, so a caught stop leaves the library as it was.
struct SlotSnapshot {
    int nset;
    Slot slot;
    char name[16];
    std::int32_t nmem, ndef, mem;
    double charm, bottom, top;
    int current;

    explicit SlotSnapshot(int n) : nset(n), slot(core::slot(n, "load")) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        std::memcpy(name, NAME.name[i], sizeof name);
        nmem = NAME.nmem[i];
        ndef = NAME.ndef[i];
        mem = NAME.mem;
        charm = masses_ZEP.charm[i];
        bottom = masses_ZEP.bottom[i];
        top = masses_ZEP.top[i];
        current = current_slot();
    }
    void restore() const {
        const std::size_t i = static_cast<std::size_t>(nset - 1);
        core::slot(nset, "load") = slot;
        std::memcpy(NAME.name[i], name, sizeof name);
        NAME.nmem[i] = nmem;
        NAME.ndef[i] = ndef;
        NAME.mem = mem;
        masses_ZEP.charm[i] = charm;
        masses_ZEP.bottom[i] = bottom;
        masses_ZEP.top[i] = top;
        set_current_slot(current);
    }
};

std::shared_ptr<void> set_aside(const Backend* backend, int nset) {
    return backend && backend->set_aside ? backend->set_aside(nset) : nullptr;
}

// Reads the set into the slot, whose previous state has been set aside.
void read_set(int nset, const std::string& name, const char* caller, const Backend*& backend) {
    Slot& s = slot(nset, caller);
    frame::Reader reader = frame::Reader::open_file(path_of_set(name, caller));
    SetHeader header = read_header(reader);
    backend = find_backend(header.backend);
    if (!backend)
        fail(reader.path() + ":" + std::to_string(header.backend_line) + ": unknown backend '" +
             header.backend + "'");

    s.loaded = false;
    s.file = reader.path();
    s.header = std::move(header);
    s.backend = backend;
    s.member = 0;
    publish_header(nset, s.header);

    set_current_slot(nset);
    if (backend->member_from_name_block) NAME.mem = 0;
    s.data = nullptr;
    {
        ChannelScope channel(reader);
        std::int32_t n = nset;
        if (backend->open && backend->attach) {
            // what the family's read does, keeping the set for the slot
            std::shared_ptr<const SetData> data = backend->open(SetSource{reader, s.header});
            backend->attach(nset, data);
            s.data = std::move(data);
        } else {
            backend->read(&n);
        }
    }
    std::int32_t n = nset;
    if (backend->member_from_name_block) NAME.mem = 0;
    backend->init(&n);
    s.loaded = true;
    select_member(nset, 0, caller);
}

}  // namespace

SetSource slot_source(std::int32_t nset) {
    return SetSource{frame::channel(), slot(nset, "read").header};
}

void load_set(int nset, const std::string& name, const char* caller,
              const std::function<void()>& accept) {
    Slot& s = slot(nset, caller);
    slot_init();
    if (name.empty()) fail(std::string(caller) + ": the set name is blank");

    // Nothing of the slot's previous set is lost until the new one is in
    // place: a load that stops (with a stop handler that throws) puts it back.
    const SlotSnapshot before(nset);
    const Backend* previous = s.backend;
    std::shared_ptr<void> kept = set_aside(previous, nset);
    const Backend* backend = nullptr;
    try {
        read_set(nset, name, caller, backend);
        if (accept) accept();
    } catch (...) {
        set_aside(backend, nset);  // drops what the failed read left
        if (previous && previous->put_back) previous->put_back(nset, std::move(kept));
        before.restore();
        throw;
    }
}

void select_member(int nset, int mem, const char* caller) {
    Slot& s = slot(nset, caller);
    if (!s.loaded) fail(std::string(caller) + ": slot " + std::to_string(nset) + " holds no set");
    const int nmem = NAME.nmem[nset - 1];
    if (mem < 0 || mem > nmem)
        fail(std::string(caller) + ": member " + std::to_string(mem) + " is outside 0.." +
             std::to_string(nmem) + " of set " + s.header.name + " in slot " +
             std::to_string(nset));
    // The member is the slot's once the backend has prepared it; a backend
    // whose preparation stops leaves its previous member's state untouched.
    const std::int32_t before_member = s.member, before_name_mem = NAME.mem;
    const int before_current = current_slot();
    set_current_slot(nset);
    NAME.mem = mem;
    std::int32_t m = mem;
    try {
        s.backend->pdf(&m);
    } catch (...) {
        s.member = before_member;
        NAME.mem = before_name_mem;
        set_current_slot(before_current);
        throw;
    }
    s.member = mem;
}

}  // namespace kelvor::core
