// Fuzz target for the line editor over key bytes: the first byte chooses the
// locale (UTF-8 or not) and the window's width, the rest are keys typed into
// a prompt with a few recall lines, decided as they would be after each wait.
// After every key: the cursor stays inside the line at a character boundary,
// the line holds only what keys can type, and the frame stays inside the
// window and shows the line's own bytes around the cursor.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "lineedit.h"

namespace {

bool atBoundary(const lineedit::State& state) {
    return !state.utf8 || state.cursor == state.line.size() ||
           (static_cast<unsigned char>(state.line[state.cursor]) & 0xC0) != 0x80;
}

void checkFrame(const lineedit::State& state, const lineedit::Frame& frame, std::size_t columns) {
    fuzzsupport::require(frame.viewBegin <= state.cursor && state.cursor <= frame.viewEnd &&
                             frame.viewEnd <= state.line.size(),
                         "the cursor is outside the view");
    fuzzsupport::require(frame.cursorColumn < std::max<std::size_t>(columns - 1, 1),
                         "the cursor is beyond the row");
    const std::string_view shown =
        std::string_view(state.line).substr(frame.viewBegin, frame.viewEnd - frame.viewBegin);
    const std::size_t clear = frame.bytes.rfind("\x1b[K");
    fuzzsupport::require(
        clear != std::string::npos && clear >= shown.size() &&
            std::string_view(frame.bytes).substr(clear - shown.size(), shown.size()) == shown,
        "the frame does not show the line");
    const std::size_t rowStart = frame.bytes.rfind('\r', clear);
    fuzzsupport::require(
        lineedit::columnsOf(
            state.utf8, std::string_view(frame.bytes).substr(rowStart + 1, clear - rowStart - 1)) <
            std::max<std::size_t>(columns, 2),
        "the row is wider than the window");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool utf8 = (data[0] & 0x80) == 0;
    const std::size_t columns = 1 + (data[0] & 0x7F) % 100;
    const std::string keys = fuzzsupport::asText(data + 1, size - 1);
    // Recall holds only lines the keys could type in this locale, as in the
    // program ("\xE6\x97\xA5" holds the C1 byte 0x97 elsewhere than UTF-8).
    std::vector<std::string> recall;
    for (const char* line : {"h", "e", "\xC3\xA8", "2+2", "\xE6\x97\xA5"}) {
        if (lineedit::typeable(utf8, line)) {
            recall.push_back(line);
        }
    }
    lineedit::State state = lineedit::startLine(utf8, "Path: ", std::move(recall));
    state.completesFileNames = (data[0] & 0x40) != 0;
    std::size_t at = 0;
    while (at < keys.size()) {
        const std::string_view rest = std::string_view(keys).substr(at);
        lineedit::Decoded decoded = lineedit::decodeKey(utf8, rest, false);
        if (!decoded.complete) {
            decoded = lineedit::decodeKey(utf8, rest, true);
        }
        fuzzsupport::require(decoded.complete && decoded.used > 0 && decoded.used <= rest.size(),
                             "a key was not decided");
        at += decoded.used;
        const lineedit::Effect effect = lineedit::applyKey(state, decoded.key);
        if (effect == lineedit::Effect::kComplete) {
            const std::string word = lineedit::wordBeforeCursor(state);
            lineedit::complete(state, {word + "a", word + "ab/", word + "\xC3\xA8"});
        }
        fuzzsupport::require(state.cursor <= state.line.size() && atBoundary(state),
                             "the cursor is off the line");
        fuzzsupport::require(lineedit::typeable(utf8, state.line),
                             "the line holds what no key types");
        if (effect == lineedit::Effect::kLine || effect == lineedit::Effect::kCancel) {
            lineedit::renderFinished(state, columns, "\n");
            lineedit::remember(state.recall, state.line);
            state = lineedit::startLine(utf8, "Path: ", std::move(state.recall));
        }
        const lineedit::Frame frame = (decoded.used & 7) == 0
                                          ? lineedit::renderResized(state, columns)
                                          : lineedit::render(state, columns);
        checkFrame(state, frame, columns);
    }
    return 0;
}
