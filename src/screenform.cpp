// The screen form: Latin-1 bytes to UTF-8, valid UTF-8 kept, in pieces.
#include "screenform.h"

#include "charset.h"
#include "utf8.h"

namespace screenform {

namespace {

// A Latin-1 code fits in two UTF-8 bytes, the top two bits in the first and the low six in the
// second: 0xE9 becomes 0xC3 0xA9.
void appendLatin1(unsigned char byte, std::string& screen) {
    if (byte < 0x80) {
        screen += static_cast<char>(byte);
    } else {
        screen += static_cast<char>(0xC0 | (byte >> 6));
        screen += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

void repairByte(Utf8Repair& state, unsigned char byte, std::string& screen) {
    if (state.heldCount > 0) {
        if (utf8::continues(state.held[0], state.heldCount, byte)) {
            state.held[state.heldCount++] = byte;
            if (state.heldCount == state.needed) {
                screen.append(reinterpret_cast<const char*>(state.held),
                              static_cast<std::size_t>(state.needed));
                // Emptied once written, or a later settleUtf8 would append the same bytes again as
                // Latin-1.
                state.heldCount = 0;
            }
            return;
        }
        // The held bytes start no character: the lead and the continuation
        // bytes after it stand for themselves.
        settleUtf8(state, screen);
    }
    // Also reached by the byte that broke a held sequence, since it may start a character itself:
    // C3 C3 A9 gives C3 83 for the first byte, then C3 A9 unchanged.
    const int length = utf8::sequenceLength(byte);
    if (length == 1) {
        screen += static_cast<char>(byte);
    } else if (length == 0) {
        appendLatin1(byte, screen);
    } else {
        state.held[0] = byte;
        state.heldCount = 1;
        state.needed = length;
    }
}

}  // namespace

void repairUtf8(Utf8Repair& state, const char* bytes, std::size_t size, std::string& screen) {
    for (std::size_t i = 0; i < size; ++i) {
        repairByte(state, static_cast<unsigned char>(bytes[i]), screen);
    }
}

// Resetting the count is enough, as needed is read only while bytes are held; a second call
// appends nothing.
void settleUtf8(Utf8Repair& state, std::string& screen) {
    for (int i = 0; i < state.heldCount; ++i) {
        appendLatin1(state.held[i], screen);
    }
    state.heldCount = 0;
}

// Adds to what screen already has. A text ending in a lone C3 ends in C3 83.
void appendScreenForm(const char* bytes, std::size_t size, std::string& screen) {
    Utf8Repair repair;
    repairUtf8(repair, bytes, size, screen);
    settleUtf8(repair, screen);
}

bool localeIsUtf8() {
    return charset::ofUserLocale() == charset::Charset::kUtf8;
}

}  // namespace screenform
