// The screen form of the program's texts: at a terminal in a UTF-8 locale
// each Latin-1 byte of a message becomes the UTF-8 character it stands for,
// while valid UTF-8 (what the user typed, file names) passes as it is. The
// repair works on pieces: a sequence cut between two writes is held, not
// broken. Pipes and files never get this form (outputbuffer.h).
// [decision: latin1-to-utf8]
#pragma once

#include <cstddef>
#include <string>

namespace screenform {

// Where a stream of bytes stands between two pieces: the start of a UTF-8
// sequence that the next piece may complete.
struct Utf8Repair {
    unsigned char held[4] = {0, 0, 0, 0};
    int heldCount = 0;
    int needed = 0;
};

// Appends to screen the UTF-8 form of size bytes: valid UTF-8 sequences as
// they are, every other byte as the Latin-1 character it stands for. A
// sequence that the bytes leave unfinished is held in state for the next call.
void repairUtf8(Utf8Repair& state, const char* bytes, std::size_t size, std::string& screen);

// Appends the held bytes, if any, as Latin-1 characters: nothing will finish
// them.
void settleUtf8(Utf8Repair& state, std::string& screen);

// The screen form of a whole text: nothing is held for a next piece.
void appendScreenForm(const char* bytes, std::size_t size, std::string& screen);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8, installed
// or not (charset.h). Leaves the program in the "C" locale, as it runs.
bool localeIsUtf8();

}  // namespace screenform
