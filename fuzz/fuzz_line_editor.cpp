// Fuzz target for the line editor over key bytes: the first byte chooses the
// locale (UTF-8 or not), the window's width, whether Tab completes file names
// and from how many (a few, or enough for the question before a listing); the
// rest are keys typed into a prompt with a few recall lines, decided as they
// would be after each wait: every key of the editor, word moves and cuts,
// yank, undo, transposition, the search with Escape and its repeat, CR LF,
// bracketed paste and the answers to the question among them. After every
// key: the cursor stays inside the line at a character boundary, the line
// holds only what keys can type (and pasted line ends), the last edit stands
// where undo takes it back, and the frame stays inside the window and shows
// the line's own bytes around the cursor, between its marks for hidden text.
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
    if (state.asking) {
        fuzzsupport::require(frame.bytes.empty(), "a frame drawn over the question");
        return;
    }
    const std::string_view viewed =
        std::string_view(state.line).substr(frame.viewBegin, frame.viewEnd - frame.viewBegin);
    // The line's bytes as typed, but in other locales a C1 control byte,
    // which is drawn as "<9B>": then only the frame's width is looked at.
    const bool plain = viewed.find('\n') == std::string_view::npos &&
                       (state.utf8 || lineedit::columnsOf(false, viewed) == viewed.size());
    const std::size_t clear = frame.bytes.rfind("\x1b[K");
    fuzzsupport::require(clear != std::string::npos, "the frame does not clear its row");
    const std::string_view before = std::string_view(frame.bytes).substr(0, clear);
    const auto endsWithView = [&viewed](std::string_view row) {
        return row.size() >= viewed.size() && row.substr(row.size() - viewed.size()) == viewed;
    };
    // After the view, the ">" that marks hidden text, in a row with room for it.
    const bool marked = frame.viewEnd < state.line.size() && !before.empty() &&
                        before.back() == '>' && endsWithView(before.substr(0, before.size() - 1));
    fuzzsupport::require(!plain || endsWithView(before) || marked,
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
    // program ("\xE6\x97\xA5" holds the C1 byte 0x97 elsewhere than UTF-8,
    // drawn as "<97>").
    std::vector<std::string> recall;
    for (const char* line : {"h", "e", "\xC3\xA8", "2+2", "\xE6\x97\xA5"}) {
        if (lineedit::typeable(utf8, line)) {
            recall.push_back(line);
        }
    }
    lineedit::State state = lineedit::startLine(utf8, "Path: ", std::move(recall));
    state.completesFileNames = (data[0] & 0x40) != 0;
    const std::size_t names = (data[0] & 0x20) != 0 ? lineedit::kMostNamesListedUnasked + 20 : 3;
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
            std::vector<std::string> candidates = {word + "a", word + "ab/", word + "\xC3\xA8"};
            for (std::size_t i = candidates.size(); i < names; ++i) {
                candidates.push_back(word + std::to_string(i));
            }
            if (lineedit::complete(state, candidates) == lineedit::Completion::kList) {
                lineedit::renderHeldList(state, columns);
            }
        }
        if (effect == lineedit::Effect::kShowList) {
            fuzzsupport::require(!state.asking, "the question stands after its answer");
            lineedit::renderHeldList(state, columns);
        }
        if (!state.edits.empty()) {
            // Undo takes back the last edit's text from where it stands.
            const lineedit::State::Edit& last = state.edits.back();
            fuzzsupport::require(
                last.at <= state.line.size() &&
                    state.line.compare(last.at, last.inserted.size(), last.inserted) == 0,
                "the last edit is not where undo takes it back");
        }
        fuzzsupport::require(state.cursor <= state.line.size() && atBoundary(state),
                             "the cursor is off the line");
        // A pasted line end stands in the line as LF; each line between is
        // what keys type.
        for (const std::string& piece : lineedit::splitLines(state.line)) {
            fuzzsupport::require(lineedit::typeable(utf8, piece),
                                 "the line holds what no key types");
        }
        if (effect == lineedit::Effect::kLine || effect == lineedit::Effect::kCancel) {
            lineedit::renderFinished(state, columns, "\n");
            lineedit::remember(state.recall, state.line);
            // What the editor's driver carries from one line to the next.
            lineedit::State next = lineedit::startLine(utf8, "Path: ", std::move(state.recall));
            next.completesFileNames = state.completesFileNames;
            next.afterReturn = effect == lineedit::Effect::kLine && state.endedByReturn;
            next.cut = std::move(state.cut);
            next.lastQuery = std::move(state.lastQuery);
            state = std::move(next);
        }
        const lineedit::Frame frame = (decoded.used & 7) == 0
                                          ? lineedit::renderResized(state, columns)
                                          : lineedit::render(state, columns);
        checkFrame(state, frame, columns);
    }
    return 0;
}
