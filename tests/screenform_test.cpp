// Unit tests of the screen form that a UTF-8 terminal gets: the program's
// Latin-1 bytes become UTF-8, valid UTF-8 passes untouched, and a sequence
// cut between two writes is neither broken nor lost.
#include "screenform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string screenForm(const std::vector<std::string>& pieces) {
    screenform::Utf8Repair state;
    std::string screen;
    for (const std::string& piece : pieces) {
        screenform::repairUtf8(state, piece.data(), piece.size(), screen);
    }
    screenform::settleUtf8(state, screen);
    return screen;
}

TEST(ScreenForm, LatinOneBytesBecomeUtf8AndValidUtf8PassesUntouched) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string screen;
    };
    const std::vector<Case> cases = {
        {"ascii", "Path: ", "Path: "},
        {"latin-1 letter", "L'equazione \xE8 indeterminata.",
         "L'equazione \xC3\xA8 indeterminata."},
        {"latin-1 at the end", "Zentrocalc\xA9", "Zentrocalc\xC2\xA9"},
        {"C1 control byte", "\x85", "\xC2\x85"},
        {"two-byte sequence", "\xC3\xA8", "\xC3\xA8"},
        {"three-byte sequence", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four-byte sequence", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"lead byte then ascii", "\xE8x", "\xC3\xA8x"},
        {"two latin-1 bytes that look like a lead", "\xE8\xA9x", "\xC3\xA8\xC2\xA9x"},
        {"lone continuation byte", "\x80", "\xC2\x80"},
        {"overlong two-byte form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"overlong three-byte form", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"no lead beyond F4", "\xF5", "\xC3\xB5"},
        {"latin-1 byte ends a valid sequence early", "\xC3\xE8", "\xC3\x83\xC3\xA8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenForm({c.bytes}), c.screen) << c.name;
    }
}

TEST(ScreenForm, ASequenceCutBetweenTwoWritesIsHeldAndCompleted) {
    screenform::Utf8Repair state;
    std::string screen;
    screenform::repairUtf8(state, "a\xE2\x82", 3, screen);
    EXPECT_EQ(screen, "a");
    screenform::repairUtf8(state, "\xAC!", 2, screen);
    EXPECT_EQ(screen, "a\xE2\x82\xAC!");

    EXPECT_EQ(screenForm({"\xF0", "\x9F\x98", "\x80"}), "\xF0\x9F\x98\x80");
    // Held, then refused by the next piece: each held byte stands for itself.
    EXPECT_EQ(screenForm({"\xE2\x82", "x"}), "\xC3\xA2\xC2\x82x");
    // Held at the end of the run: settled as Latin-1.
    EXPECT_EQ(screenForm({"fine\xE8"}), "fine\xC3\xA8");
}

}  // namespace
