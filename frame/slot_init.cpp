// Starting contents of the core's five control blocks, given once per process.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "kelvor/kelvor.h"

namespace {

// Blank-padded to the 20 characters of the marker field.
constexpr std::string_view init_marker = "commonblockinitdone ";
static_assert(init_marker.size() == sizeof(zepcontrol.marker));

template <std::size_t N>
void blank(char (&text)[N]) {
    std::fill_n(text, N, ' ');
}

}  // namespace

extern "C" void slot_init(void) {
    // Two threads opening their first sets at once fill the blocks once.
    static std::mutex filling;
    const std::lock_guard<std::mutex> lock(filling);
    // Static storage starts as NULs, which do not match: the first call initialises.
    if (std::string_view(zepcontrol.marker, sizeof zepcontrol.marker) == init_marker) return;

    blank(kelvor_block.text);
    std::memcpy(zepcontrol.marker, init_marker.data(), init_marker.size());
    kelvor_block.values[0] = 0;
    kelvor_block.values[1] = 0;

    for (int i = 0; i < 3; ++i) {
        blank(zepsets.texts[i]);
        zepsets.first[i] = 0;
        zepsets.second[i] = 0;
    }
    zepsets.last = 0;

    blank(KELVORC.directory);
    std::memcpy(KELVORC.directory, "pdfsets", 7);

    for (int i = 0; i < 20; ++i) {
        blank(zepcontrol.words[i]);
        zepcontrol.values[i] = 0;
    }

    std::fill_n(zepglsta.values, 10, 0.0);
}
