#include "core/load.hpp"

#include <algorithm>
#include <cstring>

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

std::string resolve_set_name(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return pdfsets_path() + "/" + name;
}

void load_set(int nset, const std::string& name) {
    Slot& s = slot(nset, "initpdfsetbynamem");
    slot_init();
    if (name.empty()) fail("initpdfsetbynamem: the set name is blank");

    frame::Reader reader = frame::Reader::open_file(resolve_set_name(name));
    SetHeader header = read_header(reader);
    const Backend* backend = find_backend(header.backend);
    if (!backend)
        fail(reader.path() + ": unknown backend '" + header.backend + "'");

    // The slot's previous family lets go of what it held there.
    if (s.backend && s.backend != backend && s.backend->release) {
        std::int32_t n = nset;
        s.backend->release(&n);
    }
    s.loaded = false;
    s.file = reader.path();
    s.header = std::move(header);
    s.backend = backend;
    s.member = 0;
    publish_header(nset, s.header);

    set_current_slot(nset);
    {
        ChannelScope channel(reader);
        std::int32_t n = nset;
        backend->read(&n);
    }
    std::int32_t n = nset;
    backend->init(&n);
    s.loaded = true;
    select_member(nset, 0, "initpdfsetbynamem");
}

void select_member(int nset, int mem, const char* caller) {
    Slot& s = slot(nset, caller);
    if (!s.loaded) fail(std::string(caller) + ": slot " + std::to_string(nset) + " holds no set");
    const int nmem = NAME.nmem[nset - 1];
    if (mem < 0 || mem > nmem)
        fail(std::string(caller) + ": member " + std::to_string(mem) + " is outside 0.." +
             std::to_string(nmem) + " of set " + s.header.name + " in slot " +
             std::to_string(nset));
    set_current_slot(nset);
    s.member = mem;
    NAME.mem = mem;
    std::int32_t m = mem;
    s.backend->pdf(&m);
}

}  // namespace kelvor::core
