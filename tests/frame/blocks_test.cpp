// The shared storage blocks and their one-time initialisation by slot_init.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "kelvor/kelvor.h"

namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

template <std::size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field, N);
}

// The state of a fresh process (all zero), or, with a fill byte, storage that
// slot_init must overwrite field by field.
void fill_blocks(unsigned char byte) {
    std::memset(&zepcontrol, byte, sizeof zepcontrol);
    std::memset(&kelvor_block, byte, sizeof kelvor_block);
    std::memset(&zepsets, byte, sizeof zepsets);
    std::memset(&KELVORC, byte, sizeof KELVORC);
    std::memset(&zepglsta, byte, sizeof zepglsta);
}

void set_marker(std::string_view text) {
    std::memset(zepcontrol.marker, 0, sizeof zepcontrol.marker);
    std::memcpy(zepcontrol.marker, text.data(), std::min(text.size(), sizeof zepcontrol.marker));
}

void expect_starting_contents() {
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(text_of(zepcontrol.words[i]), blanks(20)) << "control word " << i + 1;
        EXPECT_EQ(zepcontrol.values[i], 0.0) << "control value " << i + 1;
    }
    EXPECT_EQ(text_of(zepcontrol.marker), "commonblockinitdone ");
    EXPECT_EQ(text_of(kelvor_block.text), blanks(272));
    EXPECT_EQ(kelvor_block.values[0], 0);
    EXPECT_EQ(kelvor_block.values[1], 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text_of(zepsets.texts[i]), blanks(272)) << "set text " << i + 1;
        EXPECT_EQ(zepsets.first[i], 0);
        EXPECT_EQ(zepsets.second[i], 0);
    }
    EXPECT_EQ(zepsets.last, 0);
    EXPECT_EQ(text_of(KELVORC.directory), "pdfsets" + blanks(225));
    for (double v : zepglsta.values) EXPECT_EQ(v, 0.0);
}

TEST(SlotInit, FirstCallGivesEveryFieldItsStartingContents) {
    fill_blocks(0);  // as at process start: the marker is twenty NULs
    slot_init();
    expect_starting_contents();

    // Leftovers in every field, but no marker: everything is overwritten.
    fill_blocks(0xA5);
    set_marker("");
    slot_init();
    expect_starting_contents();
}

TEST(SlotInit, LaterCallsKeepWhatTheCoreChanged) {
    fill_blocks(0);
    slot_init();
    std::memcpy(zepcontrol.words[18], "SILENT", 6);
    zepcontrol.values[3] = 2.5;
    std::memcpy(KELVORC.directory, "mysets ", 7);
    zepsets.last = 3;
    zepglsta.values[9] = -1.0;

    slot_init();
    slot_init();
    EXPECT_EQ(text_of(zepcontrol.words[18]), "SILENT" + blanks(14));
    EXPECT_EQ(zepcontrol.values[3], 2.5);
    EXPECT_EQ(text_of(KELVORC.directory), "mysets " + blanks(225));
    EXPECT_EQ(zepsets.last, 3);
    EXPECT_EQ(zepglsta.values[9], -1.0);
}

// Only the 19 characters followed by one blank count as initialised.
TEST(SlotInit, MarkerMustMatchAsBlankPaddedText) {
    const struct {
        std::string_view marker;
        bool initialises;
    } cases[] = {
        {"commonblockinitdone ", false},
        {std::string_view("commonblockinitdone\0", 20), true},  // a C string's terminator
        {"commonblockinitdonex", true},
        {"commonblockinitdone.", true},
        {"COMMONBLOCKINITDONE ", true},
        {" commonblockinitdone", true},
    };
    for (const auto& c : cases) {
        fill_blocks(0);
        slot_init();
        std::memcpy(zepcontrol.words[0], "changed", 7);
        set_marker(c.marker);
        slot_init();
        const bool reset = text_of(zepcontrol.words[0]) == blanks(20);
        EXPECT_EQ(reset, c.initialises) << '"' << c.marker << '"';
        EXPECT_EQ(text_of(zepcontrol.marker), "commonblockinitdone ") << '"' << c.marker << '"';
    }
}

}  // namespace
