// The public slot interface: every call that addresses a slot makes it the
// current one first, then dispatches to the backend of the set it holds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/fail.hpp"
#include "core/guard.hpp"
#include "core/load.hpp"
#include "core/slot_calls.hpp"
#include "core/slots.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::core {

void fail_slot_empty(int nset, const char* caller) {
    fail(std::string(caller) + ": slot " + std::to_string(nset) + " holds no set");
}

double alphas(int nset, double Q, const char* caller) {
    Slot& s = loaded_slot(nset, caller);
    if (s.data && s.backend->alphas) {
        check_slot_member(s, nset, caller);
        return s.backend->alphas(*s.data, s.member, Q);
    }
    return s.backend->alfa(&Q);
}

int member_count(int nset, const char* caller) {
    loaded_slot(nset, caller);
    return NAME.nmem[nset - 1];
}

namespace {

constexpr double no_value = std::numeric_limits<double>::quiet_NaN();  // a stopped call's value

// A blank-padded fixed-length text without its padding.
std::string unpadded(const char* text, std::size_t len) {
    // The length comes from the caller, so the text needs no terminator. Trailing blanks and NULs
    // go first, then leading blanks; text of nothing but padding becomes an empty string, which
    // load_set and setzepparm reject.
    std::string s(text, len);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    std::size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string{} : s.substr(start);
}

template <class... Args>
void on_default_slot(const char* caller, void (*query)(int32_t*, Args*...), Args*... args) {
    // The slot is checked here under the caller's own name, so an empty default slot is reported
    // as, say, getxmin and not getxminm.
    int32_t place = default_slot();
    loaded_slot(place, caller);
    query(&place, args...);
}

// Control words: verbosity words go into word 19, others into the first
// blank word (or the word that already holds them) among the others, so a
// later verbosity word never overwrites an ordinary one.
constexpr std::size_t verbosity_word = 18;

void record_control_word(const std::string& text) {
    slot_init();
    char word[20];
    std::memset(word, ' ', sizeof word);
    // Text beyond 20 characters is cut, so two texts that agree in their first 20 share one word.
    std::memcpy(word, text.data(), std::min(text.size(), sizeof word));
    // The match is exact and in capitals; "silent" would be stored as an ordinary word.
    const bool verbosity = text == "SILENT" || text == "LOWKEY" || text == "VERBOSE";
    if (verbosity) {
        std::memcpy(zepcontrol.words[verbosity_word], word, sizeof word);
        return;
    }
    // Words are filled from the front and not cleared here, so a text already stored is met before
    // the first blank word and is not entered twice.
    for (std::size_t i = 0; i < std::size(zepcontrol.words); ++i) {
        if (i == verbosity_word) continue;
        auto& w = zepcontrol.words[i];
        const bool blank = std::all_of(std::begin(w), std::end(w), [](char c) { return c == ' '; });
        if (blank || std::memcmp(w, word, sizeof word) == 0) {
            std::memcpy(w, word, sizeof word);
            return;
        }
    }
    fail("setzepparm: all control words are in use");
}

}  // namespace
}  // namespace kelvor::core

using namespace kelvor::core;

// Each entry point runs its work through c_entry: with a stop handler set
// (kelvor/stop.h), a stop undoes the call and comes back here.
extern "C" {

void initpdfsetbynamem(int32_t* nset, const char* name, size_t name_len) {
    c_entry([&] { load_set(*nset, unpadded(name, name_len), "initpdfsetbynamem"); });
}

void initpdfsetbyname(const char* name, size_t name_len) {
    c_entry([&] {
        load_set(1, unpadded(name, name_len), "initpdfsetbyname");
        set_default_slot(1);
    });
}

void initpdfm(int32_t* nset, int32_t* mem) {
    c_entry([&] { select_member(*nset, *mem, "initpdfm"); });
}
void initpdf(int32_t* mem) { c_entry([&] { select_member(default_slot(), *mem, "initpdf"); }); }

void numberpdfm(int32_t* nset, int32_t* n) {
    c_entry([&] { *n = member_count(*nset, "numberpdfm"); });
}
void numberpdf(int32_t* n) { c_entry([&] { *n = member_count(default_slot(), "numberpdf"); }); }

void evolvepdfm(int32_t* nset, double* x, double* Q, double* f) {
    c_entry([&] {
        double photon;
        evolve(*nset, *x, *Q, f, &photon, "evolvepdfm");
    });
}
void evolvepdf(double* x, double* Q, double* f) {
    c_entry([&] {
        double photon;
        evolve(default_slot(), *x, *Q, f, &photon, "evolvepdf");
    });
}
void evolvepdfphotonm(int32_t* nset, double* x, double* Q, double* f, double* photon) {
    c_entry([&] { evolve(*nset, *x, *Q, f, photon, "evolvepdfphotonm"); });
}
void evolvepdfphoton(double* x, double* Q, double* f, double* photon) {
    c_entry([&] { evolve(default_slot(), *x, *Q, f, photon, "evolvepdfphoton"); });
}

double alphaspdfm(int32_t* nset, double* Q) {
    return c_entry(no_value, [&] { return alphas(*nset, *Q, "alphaspdfm"); });
}
double alphaspdf(double* Q) {
    return c_entry(no_value, [&] { return alphas(default_slot(), *Q, "alphaspdf"); });
}

// The default slot's answers to the per-slot queries.
void getxmin(int32_t* mem, double* x) {
    c_entry([&] { on_default_slot("getxmin", getxminm, mem, x); });
}
void getxmax(int32_t* mem, double* x) {
    c_entry([&] { on_default_slot("getxmax", getxmaxm, mem, x); });
}
void getq2min(int32_t* mem, double* q2) {
    c_entry([&] { on_default_slot("getq2min", getq2minm, mem, q2); });
}
void getq2max(int32_t* mem, double* q2) {
    c_entry([&] { on_default_slot("getq2max", getq2maxm, mem, q2); });
}
void getorderpdf(int32_t* order) {
    c_entry([&] { on_default_slot("getorderpdf", getorderpdfm, order); });
}
void getorderas(int32_t* order) {
    c_entry([&] { on_default_slot("getorderas", getorderasm, order); });
}
void getlam4m(int32_t* nset, int32_t*, double* lambda4) {
    c_entry([&] { *lambda4 = loaded_slot(*nset, "getlam4m").header.lambda4; });
}
void getlam5m(int32_t* nset, int32_t*, double* lambda5) {
    c_entry([&] { *lambda5 = loaded_slot(*nset, "getlam5m").header.lambda5; });
}

void setzepparm(const char* text, size_t text_len) {
    c_entry([&] {
        std::string t = unpadded(text, text_len);
        if (t.empty()) fail("setzepparm: the parameter text is blank");
        record_control_word(t);
    });
}

}  // extern "C"
