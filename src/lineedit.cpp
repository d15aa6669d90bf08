// The line editor's rules: keys, edits, recall, search, completion and
// frames, all as functions of the editing state.
#include "lineedit.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

#include "utf8.h"

namespace lineedit {

namespace {

// --- Characters --------------------------------------------------------------------

unsigned char byteAt(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// How many bytes from at begin a UTF-8 sequence properly (the lead and the
// continuation bytes that fit it), and whether they finish it.
struct Prefix {
    std::size_t length = 0;
    bool whole = false;
};

Prefix utf8Prefix(std::string_view text, std::size_t at) {
    const unsigned char lead = byteAt(text, at);
    const auto needed = static_cast<std::size_t>(utf8::sequenceLength(lead));
    if (needed == 0) {
        return {};
    }
    std::size_t length = 1;
    while (length < needed && at + length < text.size() &&
           utf8::continues(lead, static_cast<int>(length), byteAt(text, at + length))) {
        ++length;
    }
    return {length, length == needed};
}

char32_t codePoint(std::string_view text, std::size_t at, std::size_t length) {
    const unsigned char lead = byteAt(text, at);
    if (length == 1) {
        return lead;
    }
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (byteAt(text, at + i) & 0x3F);
    }
    return value;
}

bool isControl(char32_t value) {
    return value < 0x20 || (value >= 0x7F && value < 0xA0);
}

// A byte that is a control character on its own: C0, DEL, and in other
// locales than UTF-8 the C1 bytes 0x80 to 0x9F, which an 8-bit terminal
// (the Linux console among them) obeys as controls: the line may hold those
// as typed, and they are drawn in the visible form "<9B>", as the history
// view shows them.
bool isControlByte(bool utf8, unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte < 0xA0);
}

bool isC1Byte(bool utf8, unsigned char byte) {
    return !utf8 && byte >= 0x80 && byte < 0xA0;
}

// A pasted line end stands in the line as LF, drawn "^J".
constexpr char kPastedLineEnd = '\n';
constexpr std::size_t kPastedLineEndColumns = 2;

constexpr std::size_t kVisibleFormColumns = 4;  // "<9B>"

// The C library's widths of a UTF-8 locale, asked of a locale object of
// their own, so that the program's locale stays "C" for everything else.
// Loaded once: it never changes during a run. Without it every character
// takes one column.
int libraryWidth(char32_t value) {
    static const locale_t widths = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (widths == static_cast<locale_t>(0)) {
        return 1;
    }
    const locale_t previous = uselocale(widths);
    const int width = wcwidth(static_cast<wchar_t>(value));
    uselocale(previous);
    return width;
}

struct Character {
    std::size_t length = 1;
    std::size_t width = 1;
};

// The character at text[at]. In a UTF-8 locale a byte that starts no valid
// sequence stands alone, one column wide, as the screen form shows it; so
// does a character the library has no width for.
Character characterAt(bool utf8, std::string_view text, std::size_t at) {
    const unsigned char lead = byteAt(text, at);
    if (isC1Byte(utf8, lead)) {
        return {1, kVisibleFormColumns};
    }
    if (lead == kPastedLineEnd) {
        return {1, kPastedLineEndColumns};
    }
    if (!utf8 || lead < 0x80) {
        return {};
    }
    const Prefix prefix = utf8Prefix(text, at);
    if (!prefix.whole) {
        return {};
    }
    const int width = libraryWidth(codePoint(text, at, prefix.length));
    return {prefix.length, width < 0 ? std::size_t{1} : static_cast<std::size_t>(width)};
}

// Cursor stops: a character with the zero-width characters after it is one
// position.
std::size_t nextStop(bool utf8, std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    at += characterAt(utf8, text, at).length;
    while (at < text.size()) {
        const Character next = characterAt(utf8, text, at);
        if (next.width != 0) {
            break;
        }
        at += next.length;
    }
    return at;
}

// The start of the character that ends at `at`.
std::size_t previousCharacter(bool utf8, std::string_view text, std::size_t at) {
    std::size_t from = at - 1;
    if (utf8) {
        while (from > 0 && at - from < 4 && (byteAt(text, from) & 0xC0) == 0x80) {
            --from;
        }
        if (characterAt(utf8, text, from).length != at - from) {
            from = at - 1;
        }
    }
    return from;
}

std::size_t previousStop(bool utf8, std::string_view text, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    std::size_t from = previousCharacter(utf8, text, at);
    while (from > 0 && characterAt(utf8, text, from).width == 0) {
        from = previousCharacter(utf8, text, from);
    }
    return from;
}

std::size_t columnsBetween(bool utf8, std::string_view text, std::size_t from, std::size_t to) {
    std::size_t columns = 0;
    while (from < to) {
        const Character character = characterAt(utf8, text, from);
        columns += character.width;
        from += character.length;
    }
    return columns;
}

// The screen form of part of a line: valid UTF-8 as it is, another byte as the
// Latin-1 character it stands for (in a UTF-8 locale), a C1 control byte of
// another locale as "<9B>", and any other control byte as "?".
void appendScreenForm(bool utf8, std::string_view text, std::string& screen) {
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = byteAt(text, at);
        const std::size_t length = characterAt(utf8, text, at).length;
        if (isC1Byte(utf8, lead)) {
            const char shown[] = {'<', kHex[lead >> 4], kHex[lead & 0xF], '>'};
            screen.append(shown, sizeof shown);
        } else if (lead == kPastedLineEnd) {
            screen += "^J";
        } else if (isControlByte(utf8, lead)) {
            screen += '?';
        } else if (utf8 && lead >= 0x80 && length == 1) {
            screen += static_cast<char>(0xC0 | (lead >> 6));
            screen += static_cast<char>(0x80 | (lead & 0x3F));
        } else {
            screen.append(text.substr(at, length));
        }
        at += length;
    }
}

}  // namespace

bool typeable(bool utf8, std::string_view line) {
    for (std::size_t at = 0; at < line.size();) {
        const unsigned char lead = byteAt(line, at);
        if (!utf8 || lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                return false;
            }
            ++at;
            continue;
        }
        const Prefix prefix = utf8Prefix(line, at);
        if (!prefix.whole || isControl(codePoint(line, at, prefix.length))) {
            return false;
        }
        at += prefix.length;
    }
    return true;
}

namespace {

// --- Keys --------------------------------------------------------------------------

Decoded decided(KeyName name, std::size_t used) {
    Decoded decoded;
    decoded.key.name = name;
    decoded.used = used;
    return decoded;
}

Decoded undecided(int waitMs) {
    Decoded decoded;
    decoded.complete = false;
    decoded.waitMs = waitMs;
    return decoded;
}

KeyName finalKey(unsigned char byte) {
    switch (byte) {
        case 'A': return KeyName::kUp;
        case 'B': return KeyName::kDown;
        case 'C': return KeyName::kRight;
        case 'D': return KeyName::kLeft;
        case 'H': return KeyName::kHome;
        case 'F': return KeyName::kEnd;
        default: return KeyName::kNone;
    }
}

KeyName controlSequenceKey(std::string_view parameters, unsigned char final) {
    if (final == '~') {
        if (parameters == "1" || parameters == "7") {
            return KeyName::kHome;
        }
        if (parameters == "4" || parameters == "8") {
            return KeyName::kEnd;
        }
        if (parameters == "200" || parameters == "201") {
            return parameters == "200" ? KeyName::kPasteStart : KeyName::kPasteEnd;
        }
        return parameters == "3" ? KeyName::kDelete : KeyName::kNone;
    }
    if (parameters == "1;5" || parameters == "1;3") {
        // Ctrl or Alt with Left or Right: a word at a time.
        return final == 'D'   ? KeyName::kWordLeft
               : final == 'C' ? KeyName::kWordRight
                              : KeyName::kNone;
    }
    if (!parameters.empty() && parameters != "1") {
        return KeyName::kNone;  // a key with another modifier
    }
    return finalKey(final);
}

// A sequence longer than this is no key: it is dropped where it stands.
constexpr std::size_t kLongestParameters = 32;

// ESC [, parameter and intermediate bytes, a final byte.
Decoded decodeControlSequence(std::string_view bytes, bool nothingMore) {
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        const unsigned char byte = byteAt(bytes, at);
        if (byte >= 0x40 && byte <= 0x7E) {
            return decided(controlSequenceKey(bytes.substr(2, at - 2), byte), at + 1);
        }
        if (byte < 0x20 || byte > 0x3F || at - 2 >= kLongestParameters) {
            // Not a sequence after all: the byte is left for the next key.
            return decided(KeyName::kNone, at);
        }
    }
    return nothingMore ? decided(KeyName::kNone, bytes.size()) : undecided(kSequenceWaitMs);
}

// Alt with a letter the editor uses.
KeyName altKey(unsigned char byte) {
    switch (byte) {
        case 'b':
        case 'B': return KeyName::kWordLeft;
        case 'f':
        case 'F': return KeyName::kWordRight;
        case 'd':
        case 'D': return KeyName::kCutWordAfter;
        case 0x7F:
        case 0x08: return KeyName::kCutWordBefore;
        default: return KeyName::kNone;
    }
}

// ESC and the character after it: Alt with a key, dropped whole unless the
// editor uses it.
Decoded decodeAltCharacter(bool utf8, std::string_view bytes, bool nothingMore) {
    const unsigned char second = byteAt(bytes, 1);
    if (second < 0x80) {
        return decided(altKey(second), 2);
    }
    if (!utf8) {
        return decided(KeyName::kEscape, 1);  // the byte is text: every byte typed stays
    }
    const Prefix prefix = utf8Prefix(bytes, 1);
    if (prefix.whole || nothingMore || prefix.length == 0 || 1 + prefix.length < bytes.size()) {
        return decided(KeyName::kNone, 1 + std::max<std::size_t>(prefix.length, 1));
    }
    return undecided(kSequenceWaitMs);
}

Decoded decodeEscape(bool utf8, std::string_view bytes, bool nothingMore) {
    if (bytes.size() == 1) {
        return nothingMore ? decided(KeyName::kEscape, 1) : undecided(kEscapeWaitMs);
    }
    const unsigned char second = byteAt(bytes, 1);
    if (second == '[') {
        return decodeControlSequence(bytes, nothingMore);
    }
    if (second == 'O') {
        if (bytes.size() == 2) {
            return nothingMore ? decided(KeyName::kNone, 2) : undecided(kSequenceWaitMs);
        }
        const unsigned char final = byteAt(bytes, 2);
        if (final == 'd' || final == 'c') {
            return decided(final == 'd' ? KeyName::kWordLeft : KeyName::kWordRight, 3);
        }
        return final >= 0x40 && final <= 0x7E ? decided(finalKey(final), 3)
                                              : decided(KeyName::kNone, 2);
    }
    if ((second < 0x20 && second != 0x08) || second == 0x1B) {
        // A control key is never the second half of an Alt combination:
        // Escape stands alone and the control byte is a key of its own.
        return decided(KeyName::kEscape, 1);
    }
    return decodeAltCharacter(utf8, bytes, nothingMore);
}

KeyName controlKey(unsigned char byte) {
    switch (byte) {
        case '\r': return KeyName::kEnter;
        case '\n': return KeyName::kLineFeed;
        case 0x01: return KeyName::kHome;         // Ctrl-A
        case 0x02: return KeyName::kLeft;         // Ctrl-B
        case 0x03: return KeyName::kCancel;       // Ctrl-C
        case 0x04: return KeyName::kDeleteOrEnd;  // Ctrl-D
        case 0x05: return KeyName::kEnd;          // Ctrl-E
        case 0x06: return KeyName::kRight;        // Ctrl-F
        case 0x07: return KeyName::kGiveUp;       // Ctrl-G
        case 0x08:                                // Ctrl-H
        case 0x7F: return KeyName::kBackspace;
        case 0x09: return KeyName::kComplete;     // Tab
        case 0x0B: return KeyName::kCutToEnd;     // Ctrl-K
        case 0x0C: return KeyName::kClearScreen;  // Ctrl-L
        case 0x0E: return KeyName::kDown;         // Ctrl-N
        case 0x10: return KeyName::kUp;           // Ctrl-P
        case 0x12: return KeyName::kSearch;       // Ctrl-R
        case 0x14: return KeyName::kTranspose;    // Ctrl-T
        case 0x15: return KeyName::kCutToStart;   // Ctrl-U
        case 0x17: return KeyName::kCutWord;      // Ctrl-W
        case 0x19: return KeyName::kYank;         // Ctrl-Y
        case 0x1A: return KeyName::kStop;         // Ctrl-Z
        case 0x1F: return KeyName::kUndo;         // Ctrl-_
        default: return KeyName::kNone;
    }
}

// A run of text: in a UTF-8 locale whole valid printable characters, and
// what cannot start one is dropped (a continuation byte, an invalid lead, a
// character cut short or a C1 control character); in other locales every
// byte but the C0 controls and DEL, as a pipe would pass it.
Decoded decodeText(bool utf8, std::string_view bytes, bool nothingMore) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const unsigned char lead = byteAt(bytes, at);
        if (lead < 0x20 || lead == 0x7F) {
            break;
        }
        if (!utf8 || lead < 0x80) {
            ++at;
            continue;
        }
        const Prefix prefix = utf8Prefix(bytes, at);
        const bool cutByTheEnd = prefix.length > 0 && at + prefix.length == bytes.size();
        if (!prefix.whole || isControl(codePoint(bytes, at, prefix.length))) {
            if (at > 0) {
                break;
            }
            if (cutByTheEnd && !prefix.whole && !nothingMore) {
                return undecided(kSequenceWaitMs);
            }
            return decided(KeyName::kNone, std::max<std::size_t>(prefix.length, 1));
        }
        at += prefix.length;
    }
    Decoded decoded = decided(KeyName::kInsert, at);
    decoded.key.text.assign(bytes.substr(0, at));
    return decoded;
}

// --- Editing -----------------------------------------------------------------------

// The one way the line changes by a key: line[from, to) becomes text, the
// cursor goes to cursor, and the edit is kept for undo (with typed, text typed
// right after text typed before it joins that edit).
void edit(State& state, std::size_t from, std::size_t to, std::string_view text, std::size_t cursor,
          bool typed = false) {
    if (from == to && text.empty()) {
        return;
    }
    const bool joins = typed && state.typedBefore && to == from && !state.edits.empty() &&
                       state.edits.back().removed.empty() &&
                       state.edits.back().at + state.edits.back().inserted.size() == from &&
                       state.cursor == from;
    state.typedBefore = typed;
    if (joins) {
        state.edits.back().inserted.append(text);
    } else {
        state.edits.push_back(
            {from, state.line.substr(from, to - from), std::string(text), state.cursor});
    }
    state.line.replace(from, to - from, text);
    state.cursor = cursor;
    if (state.scroll != kScrollLost && state.scroll > from) {
        state.scroll = kScrollLost;
    }
}

void insertText(State& state, std::string_view text, bool typed = false) {
    edit(state, state.cursor, state.cursor, text, state.cursor + text.size(), typed);
}

// Erases line[from, to), keeping the cursor on the same text.
void eraseRange(State& state, std::size_t from, std::size_t to) {
    if (from >= to) {
        return;
    }
    std::size_t cursor = state.cursor;
    if (cursor >= to) {
        cursor -= to - from;
    } else if (cursor > from) {
        cursor = from;
    }
    edit(state, from, to, {}, cursor);
}

// A cut: erased and kept for Ctrl-Y. Cuts one right after another make one
// piece, in the order the text stood in the line.
void cutRange(State& state, std::size_t from, std::size_t to) {
    if (from >= to) {
        return;
    }
    const std::string text = state.line.substr(from, to - from);
    if (!state.cutBefore) {
        state.cut = text;
    } else if (from < state.cursor) {
        state.cut.insert(0, text);
    } else {
        state.cut += text;
    }
    eraseRange(state, from, to);
}

void undo(State& state) {
    if (state.edits.empty()) {
        return;
    }
    const State::Edit last = std::move(state.edits.back());
    state.edits.pop_back();
    state.line.replace(last.at, last.inserted.size(), last.removed);
    state.cursor = last.cursorBefore;
    if (state.scroll != kScrollLost && state.scroll > last.at) {
        state.scroll = kScrollLost;
    }
}

// A line from recall or a search: its own edits start afresh.
void replaceLine(State& state, const std::string& line, std::size_t cursor) {
    state.line = line;
    state.cursor = cursor;
    state.scroll = 0;
    state.edits.clear();
    state.typedBefore = false;
}

// Where Ctrl-W's cut starts: the blanks before the cursor, then the word
// before them.
std::size_t startOfWordBefore(const std::string& line, std::size_t at) {
    while (at > 0 && line[at - 1] == ' ') {
        --at;
    }
    while (at > 0 && line[at - 1] != ' ') {
        --at;
    }
    return at;
}

// The words of Alt-B, Alt-F, Alt-D and Alt-Backspace: letters and digits,
// every character beyond ASCII counted as a letter; a character is taken
// with the marks after it.
bool startsWordCharacter(const std::string& line, std::size_t at) {
    const unsigned char byte = byteAt(line, at);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z');
}

std::size_t wordEndAfter(const State& state, std::size_t at) {
    while (at < state.line.size() && !startsWordCharacter(state.line, at)) {
        at = nextStop(state.utf8, state.line, at);
    }
    while (at < state.line.size() && startsWordCharacter(state.line, at)) {
        at = nextStop(state.utf8, state.line, at);
    }
    return at;
}

std::size_t wordStartBefore(const State& state, std::size_t at) {
    while (at > 0) {
        const std::size_t before = previousStop(state.utf8, state.line, at);
        if (startsWordCharacter(state.line, before)) {
            break;
        }
        at = before;
    }
    while (at > 0) {
        const std::size_t before = previousStop(state.utf8, state.line, at);
        if (!startsWordCharacter(state.line, before)) {
            break;
        }
        at = before;
    }
    return at;
}

// Ctrl-T: the character before the cursor and the one under it change
// places and the cursor goes past both; at the end of the line the two
// before it change places.
void transpose(State& state) {
    const bool utf8 = state.utf8;
    std::size_t middle = state.cursor;
    if (middle == state.line.size()) {
        middle = previousStop(utf8, state.line, middle);
    }
    if (middle == 0) {
        return;
    }
    const std::size_t from = previousStop(utf8, state.line, middle);
    const std::size_t to = nextStop(utf8, state.line, middle);
    const std::string swapped =
        state.line.substr(middle, to - middle) + state.line.substr(from, middle - from);
    edit(state, from, to, swapped, to);
}

// Up one line back, Down one line on; past the newest, the line being typed.
void recall(State& state, KeyName key) {
    const std::vector<std::string>& list = state.recall;
    if (key == KeyName::kUp ? state.recallIndex == 0 : state.recallIndex >= list.size()) {
        return;
    }
    if (state.recallIndex == list.size()) {
        state.typed = state.line;
    }
    state.recallIndex = key == KeyName::kUp ? state.recallIndex - 1 : state.recallIndex + 1;
    const std::string& line =
        state.recallIndex == list.size() ? state.typed : list[state.recallIndex];
    replaceLine(state, line, line.size());
}

// --- Search ------------------------------------------------------------------------

// The newest recall line from index `from` down that holds the query; with
// another, one that differs from the line shown. The cursor goes to the match.
// When none does, the search has failed and the line shown stays.
void searchBack(State& state, std::size_t from, bool another) {
    for (std::size_t index = std::min(from + 1, state.recall.size()); index-- > 0;) {
        const std::string& candidate = state.recall[index];
        const std::size_t found = candidate.find(state.query);
        if (found != std::string::npos && !(another && candidate == state.line)) {
            state.searchIndex = index;
            state.searchFailed = false;
            replaceLine(state, candidate, found);
            return;
        }
    }
    state.searchFailed = true;
}

void startSearch(State& state) {
    state.searching = true;
    state.searchFailed = false;
    state.query.clear();
    state.searchIndex = state.recall.size();
    state.lineBeforeSearch = state.line;
    state.cursorBeforeSearch = state.cursor;
}

void restoreLineBeforeSearch(State& state) {
    replaceLine(state, state.lineBeforeSearch, state.cursorBeforeSearch);
    state.searchIndex = state.recall.size();
    state.searchFailed = false;
}

// The search is over with the line found.
void endSearch(State& state) {
    state.searching = false;
    if (state.searchIndex < state.recall.size()) {
        state.recallIndex = state.searchIndex;
    }
}

// The keys that have a meaning of their own inside a search; true when key
// was one of them, with its effect. Every other key ends the search with the
// line found and then does what it always does.
bool applySearchKey(State& state, const Key& key, Effect& effect) {
    effect = Effect::kRedraw;
    switch (key.name) {
        case KeyName::kInsert:
            // One character at a time, as typed: a failed search shows the
            // last line found.
            for (std::size_t at = 0; at < key.text.size();) {
                const std::size_t next = at + characterAt(state.utf8, key.text, at).length;
                state.query.append(key.text, at, next - at);
                if (!state.searchFailed) {
                    searchBack(state, state.searchIndex, false);
                }
                at = next;
            }
            state.lastQuery = state.query;
            return true;
        case KeyName::kSearch:
            if (state.query.empty() && !state.lastQuery.empty()) {
                // Ctrl-R at once: the last search again.
                state.query = state.lastQuery;
                searchBack(state, state.recall.size(), false);
            } else if (!state.query.empty() && !state.searchFailed) {
                if (state.searchIndex > 0 && state.searchIndex <= state.recall.size()) {
                    searchBack(state, state.searchIndex - 1, true);
                } else {
                    state.searchFailed = true;  // the match is the oldest line
                }
            }
            return true;
        case KeyName::kBackspace:
            if (!state.query.empty()) {
                state.query.erase(previousCharacter(state.utf8, state.query, state.query.size()));
            }
            restoreLineBeforeSearch(state);
            if (!state.query.empty()) {
                state.lastQuery = state.query;
                searchBack(state, state.recall.size(), false);
            }
            return true;
        case KeyName::kGiveUp:
            restoreLineBeforeSearch(state);
            state.searching = false;
            return true;
        case KeyName::kEscape: endSearch(state); return true;
        case KeyName::kNone:
        case KeyName::kComplete: return true;
        default: endSearch(state); return false;
    }
}

// A key inside a bracketed paste: text is text, whatever it holds. A search
// under way ends first, with the line found.
void applyPastedKey(State& state, const Key& key) {
    if (state.searching) {
        endSearch(state);
    }
    const bool afterReturn = state.pastedReturn;
    state.pastedReturn = false;
    switch (key.name) {
        case KeyName::kPasteEnd: state.pasting = false; break;
        case KeyName::kInsert: insertText(state, key.text, true); break;
        case KeyName::kComplete: insertText(state, " ", true); break;
        case KeyName::kEnter:
            insertText(state, std::string(1, kPastedLineEnd), true);
            state.pastedReturn = key.text.empty();  // a LF may follow in the next read
            break;
        case KeyName::kLineFeed:
            if (!afterReturn) {
                insertText(state, std::string(1, kPastedLineEnd), true);
            }
            break;
        default: break;  // a pasted control byte acts on nothing
    }
}

// A key while the completion question stands: true when it answers.
bool applyAnswerKey(State& state, const Key& key, Effect& effect) {
    effect = Effect::kNothing;
    const bool yes =
        key.name == KeyName::kInsert && (key.text == "s" || key.text == "S" || key.text == "y" ||
                                         key.text == "Y" || key.text == " ");
    const bool no = (key.name == KeyName::kInsert && (key.text == "n" || key.text == "N")) ||
                    key.name == KeyName::kBackspace || key.name == KeyName::kGiveUp ||
                    key.name == KeyName::kEscape;
    if (key.name == KeyName::kCancel) {
        state.heldNames.clear();
        effect = Effect::kCancel;  // the row of the question is the one ended
        return true;
    }
    if (!yes && !no) {
        return false;
    }
    state.asking = false;
    if (no) {
        state.heldNames.clear();
    }
    effect = Effect::kShowList;
    return true;
}

// --- Drawing -----------------------------------------------------------------------

// A prompt that leaves fewer columns than this gets the line on the row below.
constexpr std::size_t kLeastRoom = 9;

// The columns of the prompt that stand on its last row.
std::size_t promptTailColumns(const State& state, std::size_t columns) {
    return columnsOf(state.utf8, state.prompt) % columns;
}

bool needsOwnRow(const State& state, std::size_t columns) {
    const std::size_t width = columnsOf(state.utf8, state.prompt);
    const std::size_t tail = width % columns;
    return width > 0 && (tail == 0 || columns < tail + kLeastRoom);
}

// The prompt's part on its last row.
std::string promptTail(const State& state, std::size_t columns) {
    const std::string_view prompt = state.prompt;
    const std::size_t skip = columnsOf(state.utf8, prompt) - promptTailColumns(state, columns);
    std::size_t at = 0;
    for (std::size_t skipped = 0; at < prompt.size() && skipped < skip;) {
        const Character character = characterAt(state.utf8, prompt, at);
        skipped += character.width;
        at += character.length;
    }
    return std::string(prompt.substr(at));
}

// What stands on the row before the line: the prompt's last row, or in a
// search its label, cut from the left to leave the line some room.
std::string rowLead(const State& state, std::size_t columns) {
    if (!state.searching) {
        return state.lineOnOwnRow ? std::string() : promptTail(state, columns);
    }
    std::string query;
    appendScreenForm(state.utf8, state.query, query);
    std::string label =
        std::string(state.searchFailed ? "(ricerca fallita)`" : "(ricerca)`") + query + "': ";
    const std::size_t limit = columns > kLeastRoom ? columns - kLeastRoom : 0;
    while (!label.empty() && columnsOf(state.utf8, label) > limit) {
        label.erase(0, characterAt(state.utf8, label, 0).length);
    }
    return label;
}

// From cursor back by at most budget columns: the first byte in view.
std::size_t backFrom(const State& state, std::size_t cursor, std::size_t budget) {
    std::size_t at = cursor;
    std::size_t used = 0;
    while (at > 0) {
        const std::size_t before = previousStop(state.utf8, state.line, at);
        const std::size_t width = columnsBetween(state.utf8, state.line, before, at);
        if (used + width > budget) {
            break;
        }
        used += width;
        at = before;
    }
    return at;
}

// From from on by at most budget columns: the first byte past them.
std::size_t forwardFrom(const State& state, std::size_t from, std::size_t budget) {
    std::size_t at = from;
    std::size_t used = 0;
    while (at < state.line.size()) {
        const std::size_t next = nextStop(state.utf8, state.line, at);
        const std::size_t width = columnsBetween(state.utf8, state.line, at, next);
        if (used + width > budget) {
            break;
        }
        used += width;
        at = next;
    }
    return at;
}

// The part of the line in view, whether text is hidden before or after it,
// and the columns left for the text between the marks.
struct View {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool hiddenBefore = false;
    bool hiddenAfter = false;
    std::size_t textRoom = 0;
};

// Marks for hidden text need room for themselves and a character between.
constexpr std::size_t kLeastRoomForMarks = 3;

// The view that starts at begin within room columns: up to the end of the
// line when that fits with a column for a cursor at the end, else as much as
// fits before the ">" mark. Costs the columns in view, not the line.
View viewFrom(const State& state, std::size_t begin, std::size_t room) {
    View view;
    view.begin = begin;
    view.textRoom = room;
    if (room < kLeastRoomForMarks) {
        view.end = forwardFrom(state, begin, room);
        return view;
    }
    view.hiddenBefore = begin > 0;
    const std::size_t left = view.hiddenBefore ? 1 : 0;
    const std::size_t atEnd = state.cursor == state.line.size() ? 1 : 0;
    view.textRoom = room - left;
    if (forwardFrom(state, begin, room - left - atEnd) == state.line.size()) {
        view.end = state.line.size();
        return view;
    }
    view.textRoom = room - left - 1;
    view.end = forwardFrom(state, begin, view.textRoom);
    view.hiddenAfter = view.end < state.line.size();
    return view;
}

// Whether the cursor, and the character under it (a column of its own at the
// end of the line), stand in view. Costs the columns in view.
bool cursorInView(const State& state, const View& view) {
    if (state.cursor < view.begin || state.cursor > view.end ||
        (state.cursor == view.end && view.end != state.line.size())) {
        return false;
    }
    const std::size_t under = state.cursor < state.line.size()
                                  ? columnsBetween(state.utf8, state.line, state.cursor,
                                                   nextStop(state.utf8, state.line, state.cursor))
                                  : 1;
    return columnsBetween(state.utf8, state.line, view.begin, state.cursor) +
               std::max<std::size_t>(under, 1) <=
           view.textRoom;
}

// The view after a key: the start kept while the cursor stays in view; a
// cursor that left it to the left comes back in the middle of the room, one
// that left it to the right at its right edge. A view that reaches the end of
// the line takes in as much before it as the room holds, so that the room is
// always filled (after Backspace at the end, after the window grew).
View placeView(State& state, std::size_t room) {
    const std::size_t marks = room >= kLeastRoomForMarks ? 2 : 0;
    std::size_t begin = state.scroll;
    if (begin == kScrollLost || begin > state.cursor || begin > state.line.size()) {
        begin = backFrom(state, state.cursor, room / 2);
    }
    View view = viewFrom(state, begin, room);
    if (!cursorInView(state, view)) {
        const std::size_t under =
            state.cursor < state.line.size()
                ? columnsBetween(state.utf8, state.line, state.cursor,
                                 nextStop(state.utf8, state.line, state.cursor))
                : 1;
        const std::size_t need = std::max<std::size_t>(under, 1) + marks;
        view = viewFrom(state, backFrom(state, state.cursor, room > need ? room - need : 0), room);
    }
    if (view.end == state.line.size() && view.begin > 0) {
        const std::size_t atEnd = state.cursor == state.line.size() ? 1 : 0;
        std::size_t widest = backFrom(state, state.line.size(), room - atEnd);
        if (widest > 0 && marks > 0) {
            widest = backFrom(state, state.line.size(), room - atEnd - 1);
        }
        if (widest < view.begin) {
            const View wider = viewFrom(state, widest, room);
            if (cursorInView(state, wider)) {
                view = wider;
            }
        }
    }
    state.scroll = view.begin;
    return view;
}

}  // namespace

// --- Keys ------------------------------------------------------------------------------

Decoded decodeKey(bool utf8, std::string_view bytes, bool nothingMore) {
    const unsigned char first = byteAt(bytes, 0);
    if (first == 0x1B) {
        return decodeEscape(utf8, bytes, nothingMore);
    }
    if (first == '\r' && bytes.size() > 1 && bytes[1] == '\n') {
        Decoded decoded = decided(KeyName::kEnter, 2);  // one line end, as through a pipe
        decoded.key.text = "\r\n";
        return decoded;
    }
    if (first < 0x20 || first == 0x7F) {
        return decided(controlKey(first), 1);
    }
    return decodeText(utf8, bytes, nothingMore);
}

// --- Editing ---------------------------------------------------------------------------

State startLine(bool utf8, std::string prompt, std::vector<std::string> recall) {
    State state;
    state.utf8 = utf8;
    state.prompt = std::move(prompt);
    state.recall = std::move(recall);
    state.recallIndex = state.recall.size();
    return state;
}

Effect applyKey(State& state, const Key& key) {
    if (state.asking) {
        Effect effect = Effect::kNothing;
        applyAnswerKey(state, key, effect);
        return effect;
    }
    if (key.name == KeyName::kPasteStart) {
        state.pasting = true;
        state.pastedReturn = false;
        state.typedBefore = false;  // the paste is an edit of its own
        return Effect::kRedraw;
    }
    if (state.pasting) {
        applyPastedKey(state, key);
        return Effect::kRedraw;
    }
    const bool afterReturn = state.afterReturn;
    state.afterReturn = false;
    const bool cutBefore = state.cutBefore;
    state.cutBefore = false;
    if (key.name != KeyName::kComplete) {
        state.tabBefore = false;
    }
    if (state.searching) {
        Effect effect = Effect::kRedraw;
        if (applySearchKey(state, key, effect)) {
            return effect;
        }
    }
    if (key.name != KeyName::kInsert) {
        state.typedBefore = false;  // typing after any other key is an edit of its own
    }
    const bool utf8 = state.utf8;
    const std::size_t cursor = state.cursor;
    switch (key.name) {
        case KeyName::kInsert: insertText(state, key.text, true); break;
        case KeyName::kLeft: state.cursor = previousStop(utf8, state.line, cursor); break;
        case KeyName::kRight: state.cursor = nextStop(utf8, state.line, cursor); break;
        case KeyName::kWordLeft: state.cursor = wordStartBefore(state, cursor); break;
        case KeyName::kWordRight: state.cursor = wordEndAfter(state, cursor); break;
        case KeyName::kHome: state.cursor = 0; break;
        case KeyName::kEnd: state.cursor = state.line.size(); break;
        case KeyName::kBackspace:
            eraseRange(state, previousStop(utf8, state.line, cursor), cursor);
            break;
        case KeyName::kDeleteOrEnd:
            if (state.line.empty()) {
                return Effect::kEnd;
            }
            [[fallthrough]];
        case KeyName::kDelete: eraseRange(state, cursor, nextStop(utf8, state.line, cursor)); break;
        case KeyName::kCutToStart:
        case KeyName::kCutToEnd:
        case KeyName::kCutWord:
        case KeyName::kCutWordBefore:
        case KeyName::kCutWordAfter: {
            const std::size_t from =
                key.name == KeyName::kCutToStart      ? 0
                : key.name == KeyName::kCutWord       ? startOfWordBefore(state.line, cursor)
                : key.name == KeyName::kCutWordBefore ? wordStartBefore(state, cursor)
                                                      : cursor;
            const std::size_t to = key.name == KeyName::kCutToEnd ? state.line.size()
                                   : key.name == KeyName::kCutWordAfter
                                       ? wordEndAfter(state, cursor)
                                       : cursor;
            state.cutBefore = cutBefore;
            cutRange(state, from, to);
            state.cutBefore = true;
            break;
        }
        case KeyName::kYank: insertText(state, state.cut); break;
        case KeyName::kTranspose: transpose(state); break;
        case KeyName::kUndo: undo(state); break;
        case KeyName::kUp:
        case KeyName::kDown: recall(state, key.name); break;
        case KeyName::kSearch: startSearch(state); break;
        case KeyName::kComplete:
            if (state.completesFileNames) {
                return Effect::kComplete;
            }
            // A Tab separates what stands on each side, as it does in an
            // answer read through a pipe: it goes in as a blank.
            insertText(state, " ");
            break;
        case KeyName::kClearScreen: return Effect::kClearScreen;
        case KeyName::kStop: return Effect::kStop;
        case KeyName::kLineFeed:
            if (afterReturn) {
                break;  // the other half of the CR LF that ended the line before
            }
            return Effect::kLine;
        case KeyName::kEnter:
            // A CR alone: the LF of a CR LF may still come, in the next read.
            state.endedByReturn = key.text.empty();
            return Effect::kLine;
        case KeyName::kCancel: return Effect::kCancel;
        case KeyName::kGiveUp:
        case KeyName::kEscape:
        case KeyName::kPasteStart:
        case KeyName::kPasteEnd:
        case KeyName::kNone: break;
    }
    return Effect::kRedraw;
}

std::vector<std::string> splitLines(const std::string& line) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = line.find(kPastedLineEnd, at);
        if (end == std::string::npos) {
            if (at < line.size() || lines.empty()) {
                lines.push_back(line.substr(at));
            }
            return lines;
        }
        lines.push_back(line.substr(at, end - at));
        at = end + 1;
    }
}

void remember(std::vector<std::string>& recall, const std::string& line) {
    if (!line.empty() && (recall.empty() || recall.back() != line)) {
        recall.push_back(line);
    }
}

// --- File-name completion -------------------------------------------------------------

std::string wordBeforeCursor(const State& state) {
    const std::size_t blank = state.line.rfind(' ', state.cursor == 0 ? 0 : state.cursor - 1);
    const std::size_t start = blank == std::string::npos || state.cursor == 0 ? 0 : blank + 1;
    return state.line.substr(start, state.cursor - start);
}

Completion complete(State& state, const std::vector<std::string>& candidates) {
    const bool secondTab = state.tabBefore;
    state.tabBefore = true;
    if (candidates.empty()) {
        return Completion::kBell;
    }
    const std::string word = wordBeforeCursor(state);
    std::string common = candidates.front();
    for (const std::string& candidate : candidates) {
        std::size_t same = 0;
        while (same < common.size() && same < candidate.size() && common[same] == candidate[same]) {
            ++same;
        }
        common.resize(same);
    }
    if (state.utf8) {
        // Cut at a character boundary: two names may share half a character.
        std::size_t whole = 0;
        while (whole < common.size()) {
            const Prefix prefix = utf8Prefix(common, whole);
            if (!prefix.whole) {
                break;
            }
            whole += prefix.length;
        }
        common.resize(whole);
    }
    if (common.size() > word.size()) {
        const std::size_t start = state.cursor - word.size();
        edit(state, start, state.cursor, common, start + common.size());
        return Completion::kDone;
    }
    if (!secondTab || candidates.size() < 2) {
        return Completion::kBell;
    }
    state.heldNames.clear();
    for (const std::string& candidate : candidates) {
        const bool folder = candidate.size() > 1 && candidate.back() == '/';
        const std::string bare = folder ? candidate.substr(0, candidate.size() - 1) : candidate;
        const std::size_t slash = bare.rfind('/');
        state.heldNames.push_back((slash == std::string::npos ? bare : bare.substr(slash + 1)) +
                                  (folder ? "/" : ""));
    }
    if (state.heldNames.size() > kMostNamesListedUnasked) {
        state.asking = true;
        return Completion::kQuestion;
    }
    return Completion::kList;
}

std::string completionQuestion(std::size_t names) {
    return "Mostrare tutte le " + std::to_string(names) + " possibilit\xE0? (s o n)";
}

std::string renderHeldList(State& state, std::size_t columns) {
    std::string bytes = state.heldNames.empty() ? std::string("\r\n")
                                                : renderList(state.utf8, state.heldNames, columns);
    state.heldNames.clear();
    state.asking = false;
    return bytes + renderFresh(state, columns).bytes;
}

// --- Frames ----------------------------------------------------------------------------

Frame render(State& state, std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    Frame frame;
    if (state.asking) {
        // The question stands on the row below the line: the line is drawn
        // again once it is answered.
        frame.viewBegin = frame.viewEnd = state.cursor;
        return frame;
    }
    if (!state.lineOnOwnRow && needsOwnRow(state, columns)) {
        frame.bytes += "\r\n";
        state.lineOnOwnRow = true;
    }
    const std::string lead = rowLead(state, columns);
    const std::size_t start = columnsOf(state.utf8, lead);
    const std::size_t room = columns > start + 1 ? columns - start - 1 : 1;
    const View view = placeView(state, room);
    frame.viewBegin = view.begin;
    frame.viewEnd = view.end;
    frame.bytes += '\r';
    frame.bytes += lead;
    if (view.hiddenBefore) {
        frame.bytes += '<';
    }
    appendScreenForm(state.utf8,
                     std::string_view(state.line).substr(view.begin, view.end - view.begin),
                     frame.bytes);
    if (view.hiddenAfter) {
        frame.bytes += '>';
    }
    frame.bytes += "\x1b[K\r";
    frame.cursorColumn = start + (view.hiddenBefore ? 1 : 0) +
                         columnsBetween(state.utf8, state.line, view.begin, state.cursor);
    if (frame.cursorColumn > 0) {
        frame.bytes += "\x1b[" + std::to_string(frame.cursorColumn) + "C";
    }
    const std::size_t rowsAbove = state.lineOnOwnRow ? 0
                                                     : columnsOf(state.utf8, state.prompt) -
                                                           promptTailColumns(state, columns);
    state.drawnColumns = columns;
    state.cursorOffset = rowsAbove + frame.cursorColumn;
    return frame;
}

Frame renderFresh(State& state, std::size_t columns) {
    if (state.asking) {
        return render(state, columns);
    }
    state.lineOnOwnRow = false;
    Frame frame = render(state, columns);
    frame.bytes.insert(0, state.prompt);
    return frame;
}

Frame renderResized(State& state, std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    if (state.asking) {
        return render(state, columns);
    }
    std::size_t up = state.cursorOffset / columns;
    if (state.lineOnOwnRow) {
        const std::size_t prompt = columnsOf(state.utf8, state.prompt);
        up = (prompt + columns - 1) / columns + (state.cursorOffset / columns);
    }
    Frame frame = renderFresh(state, columns);
    frame.bytes.insert(0,
                       (up > 0 ? "\x1b[" + std::to_string(up) + "A" : std::string()) + "\r\x1b[J");
    return frame;
}

std::string renderFinished(State& state, std::size_t columns, const char* text) {
    state.searching = false;
    if (state.asking) {
        // Ended on the question's row: it stays as it is.
        state.asking = false;
        state.heldNames.clear();
        return text;
    }
    state.cursor = state.line.size();
    return render(state, columns).bytes + text;
}

// Down the columns, then across, as many columns as fit in the window with
// two blanks between them; a name wider than the window has a row of its own.
std::string renderList(bool utf8, const std::vector<std::string>& names, std::size_t columns) {
    std::vector<std::string> shown(names.size());
    std::size_t widest = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        appendScreenForm(utf8, names[i], shown[i]);
        widest = std::max(widest, columnsOf(utf8, shown[i]));
    }
    const std::size_t across = std::max<std::size_t>(1, (columns + 1) / (widest + 2));
    const std::size_t rows = (names.size() + across - 1) / std::max<std::size_t>(across, 1);
    std::string list = "\r\n";
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t index = row; index < names.size(); index += rows) {
            if (index != row) {
                list.append(widest + 2 - columnsOf(utf8, shown[index - rows]), ' ');
            }
            list += shown[index];
        }
        list += "\r\n";
    }
    return list;
}

// --- Recall across runs ----------------------------------------------------------------

std::vector<std::string> recallLinesFromTail(bool utf8, std::string_view tail, bool cutAtStart,
                                             std::size_t limit) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    if (cutAtStart) {
        const std::size_t end = tail.find('\n');
        at = end == std::string_view::npos ? tail.size() : end + 1;
    }
    while (at < tail.size()) {
        std::size_t end = tail.find('\n', at);
        if (end == std::string_view::npos) {
            end = tail.size();
        }
        std::string_view line = tail.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // a line written with CR LF is its text
        }
        if (typeable(utf8, line)) {
            remember(lines, std::string(line));
        }
        at = end + 1;
    }
    if (lines.size() > limit) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
    }
    return lines;
}

// --- Columns ---------------------------------------------------------------------------

std::size_t columnsOf(bool utf8, std::string_view text) {
    return columnsBetween(utf8, text, 0, text.size());
}

}  // namespace lineedit
