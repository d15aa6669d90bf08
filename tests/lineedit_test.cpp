// Unit tests of the line editor by tables: the bytes of a key sequence, and
// the line, the cursor and the screen they must give. Widths are the C
// library's for a UTF-8 locale; the screen has a known width.
#include "lineedit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editing.h"
#include "test_support.h"

namespace {

using lineedit::Effect;
using lineedit::State;

// Arrow, Home and End keys as a terminal sends them: ESC, '[' and a final letter. They are
// std::string objects and not plain literals so that "2*35" + kLeft compiles and joins.
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";

// An editor under test with the effect of the last key applied to it. When no key was typed, as
// after typeInto(""), last keeps its initial kRedraw.
struct Typed {
    State state;
    Effect last = Effect::kRedraw;
};

// Decodes and applies every key of bytes, all of them there at once; what an
// unfinished key at the end leaves is decided as after the wait.
void type(Typed& typed, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A view into bytes, not a copy, so bytes must outlive the loop. "2" + kLeft takes two
        // rounds: one byte used, then the three of the arrow.
        const std::string_view rest = std::string_view(bytes).substr(at);
        lineedit::Decoded decoded = lineedit::decodeKey(typed.state.utf8, rest, false);
        // The first call says that more bytes may still come. When it cannot decide, as for a lone
        // "\x1b", the second call says that the wait is over, and the decoder must then settle the
        // key.
        if (!decoded.complete) {
            decoded = lineedit::decodeKey(typed.state.utf8, rest, true);
        }
        // A failed ASSERT leaves only this function, so typeInto() still returns what was applied
        // up to here and the caller's own checks run on it.
        ASSERT_TRUE(decoded.complete);
        // A key that used no bytes would leave at unchanged and the loop would never end.
        ASSERT_GT(decoded.used, 0u);
        typed.last = lineedit::applyKey(typed.state, decoded.key);
        at += decoded.used;
    }
}

Typed typeInto(const std::string& bytes, bool utf8 = true, std::vector<std::string> recall = {},
               const std::string& prompt = "Path: ") {
    // last is left out of the braces and takes its default. The keys go through type() and not
    // through a loop here because ASSERT macros need a function that returns void.
    Typed typed{lineedit::startLine(utf8, prompt, std::move(recall))};
    type(typed, bytes);
    return typed;
}

// --- Keys and edits ----------------------------------------------------------------

struct EditCase {
    // Line and cursor are checked together, since a right line can hide a misplaced cursor.
    // "2*35", left, backspace and "4" go from cursor 4 to 3, delete the '3' (cursor 2) and insert
    // the '4': "2*45" with the cursor at 3, not at the end.
    const char* name;
    std::string keys;
    std::string line;
    std::size_t cursor;
};

TEST(LineEditor, EditingKeysGiveTheLineAndTheCursor) {
    const std::vector<EditCase> cases = {
        {"typing", "12+3", "12+3", 4},
        {"left and backspace", "2*35" + kLeft + "\x7f" + "4", "2*45", 3},
        {"home and end", "9" + kHome + "1" + kEnd + "+1", "19+1", 4},
        {"ctrl-a, ctrl-k",
         "55\x01\x0b"
         "7*6",
         "7*6", 3},
        {"ctrl-u cuts to the start", "1+2" + kLeft + "\x15", "2", 0},
        {"ctrl-d deletes under the cursor", "12" + kLeft + "\x04", "1", 1},
        {"delete", "123" + kHome + kRight + "\x1b[3~", "13", 1},
        {"ctrl-w cuts a word", "2 99\x17", "2 ", 2},
        // The blanks before the cursor go with the word before them.
        {"ctrl-w skips the blanks before the word", "2 99   \x17", "2 ", 2},
        {"ctrl-w with only blanks", "   \x17", "", 0},
        {"ctrl-h", "ab\x08", "a", 1},
        {"right at the end stays", "ab" + kRight, "ab", 2},
        {"left at the start stays", "ab" + kHome + kLeft, "ab", 0},
        // Tab separates the two sides, as a pipe's read does: "5", Tab, "4"
        // is never 54.
        {"tab is a blank outside file names", "5\t4", "5 4", 3},
        {"a two-byte letter is one position", "7\xC3\xA9\x08+1", "7+1", 3},
        {"left over a two-byte letter", "6\xC3\xA9" + kLeft + kLeft + "9", "96\xC3\xA9", 1},
        // A combining mark moves and goes with the letter before it.
        {"combining mark with its letter", "xe\xCC\x81" + kLeft + "y", "xye\xCC\x81", 2},
        {"backspace takes the letter with its mark", "xe\xCC\x81\x7f", "x", 1},
        {"delete takes the letter with its mark", "e\xCC\x81z" + kHome + "\x1b[3~", "z", 0},
    };
    for (const EditCase& c : cases) {
        const Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.cursor) << c.name;
    }
}

const std::string kCtrlLeft = "\x1b[1;5D";
const std::string kCtrlRight = "\x1b[1;5C";

// The keys of readline's defaults: words of letters and digits for the Alt
// keys and Ctrl with an arrow, blank-separated words for Ctrl-W.
TEST(LineEditor, WordMovesAndWordCutsGoByLettersAndDigits) {
    const std::vector<EditCase> cases = {
        {"alt-b to the start of the word",
         "12+345\x1b"
         "b",
         "12+345", 3},
        {"alt-b twice over the operator",
         "12+345\x1b"
         "b\x1b"
         "b",
         "12+345", 0},
        {"ctrl-left", "sin 30" + kCtrlLeft + kCtrlLeft, "sin 30", 0},
        {"ctrl-left as rxvt sends it", "sin 30\x1bOd", "sin 30", 4},
        {"alt-left", "sin 30\x1b[1;3D", "sin 30", 4},
        {"alt-f to the end of the word",
         "12+345" + kHome +
             "\x1b"
             "f",
         "12+345", 2},
        {"ctrl-right twice", "12+345" + kHome + kCtrlRight + kCtrlRight, "12+345", 6},
        {"ctrl-right as rxvt sends it", "ab cd" + kHome + "\x1bOc", "ab cd", 2},
        {"alt-d cuts the word after",
         "12+345" + kHome +
             "\x1b"
             "d",
         "+345", 0},
        {"alt-d from inside a word",
         "abc def" + kHome + kRight +
             "\x1b"
             "d",
         "a def", 1},
        {"alt-backspace cuts the word before", "12+345\x1b\x7f", "12+", 3},
        {"alt-backspace as ESC ctrl-h", "12 45\x1b\x08", "12 ", 3},
        {"alt-backspace over the blanks too", "ab cd  \x1b\x7f", "ab ", 3},
        // Letters beyond ASCII are letters; a mark goes with its letter.
        {"alt-b over accented letters",
         "x \xC3\xA8"
         "e\xCC\x81\x1b"
         "b",
         "x \xC3\xA8"
         "e\xCC\x81",
         2},
        {"ctrl-w still cuts up to a blank", "a 12+345\x17", "a ", 2},
    };
    for (const EditCase& c : cases) {
        const Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.cursor) << c.name;
    }
}

TEST(LineEditor, ControlKeysOfReadlineMoveRecallAndTranspose) {
    const std::vector<std::string> recall = {"old", "new"};
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
        std::size_t cursor;
    };
    const std::vector<Case> cases = {
        {"ctrl-b and ctrl-f", "abc\x02\x02\x06", "abc", 2},
        {"ctrl-p recalls", "\x10", "new", 3},
        {"ctrl-p twice, then ctrl-n", "\x10\x10\x0e", "new", 3},
        {"ctrl-n past the newest: the typed line", "5\x10\x0e", "5", 1},
        // Ctrl-T: the two characters around the cursor change places, the
        // cursor goes past both; at the end the two before it.
        {"ctrl-t inside", "12+3" + kLeft + "\x14", "123+", 4},
        {"ctrl-t at the end", "1+32\x14", "1+23", 4},
        {"ctrl-t at the start does nothing", "12" + kHome + "\x14", "12", 0},
        {"ctrl-t on one character does nothing", "1\x14", "1", 1},
        {"ctrl-t keeps characters whole",
         "a\xC3\xA8"
         "e\xCC\x81\x14",
         "ae\xCC\x81\xC3\xA8", 6},
    };
    for (const Case& c : cases) {
        const Typed typed = typeInto(c.keys, true, recall);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.cursor) << c.name;
    }
}

// Ctrl-Y puts back the last cut, cuts one right after another together in
// the order they stood; Ctrl-_ takes back the edits one by one, a run of
// typed characters as one.
TEST(LineEditor, CtrlYPutsBackTheLastCutAndCtrlUnderscoreUndoes) {
    const std::vector<EditCase> cases = {
        {"ctrl-u, then ctrl-y",
         "12+3\x15"
         "x\x19",
         "x12+3", 5},
        {"ctrl-k, then ctrl-y elsewhere", "ab+cd" + kLeft + kLeft + "\x0b" + kHome + "\x19",
         "cdab+", 2},
        {"ctrl-w twice: both words", "a b c\x17\x17\x19\x19", "a b cb c", 8},
        {"alt-d twice: both words",
         "ab cd ef" + kHome +
             "\x1b"
             "d\x1b"
             "d\x19",
         "ab cd ef", 5},
        {"a move between two cuts: the second alone", "ab cd\x17" + kLeft + "\x17\x19", "ab ", 2},
        {"ctrl-y with nothing cut", "ab\x19", "ab", 2},
        {"undo a run of typing", "12+3\x1f", "", 0},
        {"undo a backspace", "123\x7f\x1f", "123", 3},
        {"undo two edits", "12" + kHome + "9\x7f\x1f\x1f", "12", 0},
        {"undo a cut and the typing after it",
         "ab\x15"
         "cd\x1f\x1f",
         "ab", 2},
        {"undo a yank", "ab\x17\x19\x19\x1f", "ab", 2},
        {"undo a transposition", "ab\x14\x1f", "ab", 2},
        {"undo a tab's blank", "5\t\x1f", "5", 1},
        {"undo with nothing to undo", "\x1f", "", 0},
    };
    for (const EditCase& c : cases) {
        const Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.cursor) << c.name;
    }
    // A recalled line starts its own edits: undo does not reach before it.
    EXPECT_EQ(typeInto("ab" + kUp + "x\x1f\x1f", true, {"old"}).state.line, "old");
}

TEST(LineEditor, KeysThatEndTheLineSayHow) {
    struct Case {
        std::string keys;
        Effect effect;
    };
    const std::vector<Case> cases = {
        {"5\r", Effect::kLine}, {"5\n", Effect::kLine},         {"5\x03", Effect::kCancel},
        {"\x04", Effect::kEnd}, {"\x0c", Effect::kClearScreen}, {"\x1a", Effect::kStop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typeInto(c.keys).last, c.effect) << c.keys;
    }
    // Escape, then Ctrl-C within its wait: a Ctrl-C, never an Alt key.
    EXPECT_EQ(typeInto("5\x1b\x03").last, Effect::kCancel);
    const lineedit::Decoded escape = lineedit::decodeKey(true, "\x1b\x03", false);
    EXPECT_EQ(escape.key.name, lineedit::KeyName::kEscape);
    EXPECT_EQ(escape.used, 1u);
}

// One line end is one Enter: CR LF together, and a LF that comes first at the
// next line after a CR alone (its read split the pair). A LF of its own is
// an Enter.
TEST(LineEditor, CrLfIsOneEnter) {
    Typed both = typeInto("5\r\n");
    EXPECT_EQ(both.last, Effect::kLine);
    EXPECT_FALSE(both.state.endedByReturn);
    const lineedit::Decoded pair = lineedit::decodeKey(true, "\r\n7", false);
    EXPECT_EQ(pair.key.name, lineedit::KeyName::kEnter);
    EXPECT_EQ(pair.used, 2u);

    Typed first = typeInto("5\r");
    EXPECT_EQ(first.last, Effect::kLine);
    EXPECT_TRUE(first.state.endedByReturn);
    Typed next{lineedit::startLine(true, "Path: ", {})};
    next.state.afterReturn = true;
    type(next, "\n");
    EXPECT_EQ(next.last, Effect::kRedraw);
    type(next, "7\n");
    EXPECT_EQ(next.last, Effect::kLine);
    EXPECT_EQ(next.state.line, "7");

    Typed typedFirst{lineedit::startLine(true, "Path: ", {})};
    typedFirst.state.afterReturn = true;
    type(typedFirst, "7\n");
    EXPECT_EQ(typedFirst.last, Effect::kLine);
    EXPECT_EQ(typeInto("\n").last, Effect::kLine);
}

// Pasted text lands in the line as text: its line ends wait there (drawn
// "^J") for Enter, which then hands the lines on one by one; no pasted
// control byte acts.
TEST(LineEditor, PastedTextIsTextAndItsLineEndsWaitForEnter) {
    const std::string start = "\x1b[200~";
    const std::string end = "\x1b[201~";
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"lines", start + "@\rc\r" + end, "@\nc\n", {"@", "c"}},
        {"CR LF and LF", start + "a\r\nb\nc" + end, "a\nb\nc", {"a", "b", "c"}},
        {"an empty line inside", start + "a\n\nb\n" + end, "a\n\nb\n", {"a", "", "b"}},
        {"control keys do nothing", start + "1\x03\x04\x15\x1b[D2" + end, "12", {"12"}},
        {"a tab is a blank", start + "5\t4" + end, "5 4", {"5 4"}},
        {"after the paste keys act again", "x" + start + "ab" + end + kLeft + "\x7f", "xb", {"xb"}},
        {"undo takes back the whole paste", "x" + start + "a\nb" + end + "\x1f", "x", {"x"}},
    };
    for (const Case& c : cases) {
        const Typed typed = typeInto(c.keys);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.last, Effect::kRedraw) << c.name;
        EXPECT_FALSE(typed.state.pasting) << c.name;
        EXPECT_EQ(lineedit::splitLines(typed.state.line), c.lines) << c.name;
    }
    Typed typed = typeInto(start + "@\nc\n" + end);
    EXPECT_EQ(lineedit::render(typed.state, 80).bytes, "\rPath: @^Jc^J\x1b[K\r\x1b[12C");
    type(typed, "\r");
    EXPECT_EQ(typed.last, Effect::kLine);
    EXPECT_EQ(lineedit::splitLines(""), std::vector<std::string>{""});
}

// --- Decoding: escape sequences and characters -------------------------------------

TEST(LineEditor, NoSequenceTakesPartOfACharacterAndNoLoneByteIsInserted) {
    struct Case {
        const char* name;
        std::string keys;
        bool utf8;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"alt with an accented letter",
         "ab\x1b\xC3\xA8"
         "c",
         true, "abc"},
        {"alt with a letter", "ab\x1bxc", true, "abc"},
        {"four-byte character after an arrow key", "a" + kLeft + "\xF0\x9F\x98\x80", true,
         "\xF0\x9F\x98\x80"
         "a"},
        {"a character right after an unfinished sequence", "\x1b[\xC3\xA8", true, "\xC3\xA8"},
        {"alt with a four-byte character drops it whole",
         "1\x1b\xF0\x9F\x98\x80"
         "2",
         true, "12"},
        {"a character right after ESC O", "\x1bO\xC3\xA8", true, "\xC3\xA8"},
        {"a lone continuation byte",
         "a\xA8"
         "b",
         true, "ab"},
        {"a lead byte cut short", "\xE2\x82x", true, "x"},
        {"a lead byte at the end", "ab\xC3", true, "ab"},
        {"an overlong form", "\xC0\xAF", true, ""},
        {"a C1 control character",
         "a\xC2\x85"
         "b",
         true, "ab"},
        {"function keys and modified keys", "2\x1b[15~\x1bOP\x1b[1;5C+2", true, "2+2"},
        {"a lone ESC", "\x1b", true, ""},
        {"two ESCs, then an arrow", "1\x1b\x1b[D2", true, "21"},
        {"other locales: every byte a character", "\xC3\xA8\xA8", false, "\xC3\xA8\xA8"},
        // Every byte typed in other locales stays in the line, a C1 control
        // byte too (it is drawn as "<9B>"), and so does one typed after ESC.
        {"other locales: a C1 control byte",
         "a\x9b"
         "2J\x85",
         false,
         "a\x9b"
         "2J\x85"},
        {"other locales: a capital E grave typed on a UTF-8 terminal",
         "\xC3\x88"
         "cco",
         false,
         "\xC3\x88"
         "cco"},
        {"other locales: alt with a byte",
         "a\x1b\xE8"
         "b",
         false,
         "a\xE8"
         "b"},
        // A control key after ESC is a key of its own.
        {"escape, then ctrl-a", "ab\x1b\x01x", true, "xab"},
    };
    for (const Case& c : cases) {
        const Typed typed = typeInto(c.keys, c.utf8);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_TRUE(lineedit::typeable(c.utf8, typed.state.line)) << c.name;
    }
}

// The rest of a sequence or of a character may come later: until the wait is
// over nothing is decided, and then ESC [ waits longer than a lone ESC.
TEST(LineEditor, AnUnfinishedKeyWaitsForItsRest) {
    struct Case {
        std::string bytes;
        int waitMs;
    };
    // The elements are spelled Case{...} because the loop deduces its list type from them; bare
    // braces would not compile. Only the lone ESC has the short wait: once a second byte is there,
    // even the first half of a letter after ESC, the sequence wait applies.
    for (const Case& c :
         {Case{"\x1b", lineedit::kEscapeWaitMs}, Case{"\x1b[", lineedit::kSequenceWaitMs},
          Case{"\x1b[1;", lineedit::kSequenceWaitMs}, Case{"\x1bO", lineedit::kSequenceWaitMs},
          Case{"\xE6\x97", lineedit::kSequenceWaitMs},
          Case{"\x1b\xC3", lineedit::kSequenceWaitMs}}) {
        const lineedit::Decoded decoded = lineedit::decodeKey(true, c.bytes, false);
        EXPECT_FALSE(decoded.complete) << c.bytes;
        EXPECT_EQ(decoded.waitMs, c.waitMs) << c.bytes;
    }
    EXPECT_GT(lineedit::kSequenceWaitMs, 60);
    // A finished key is decided at once, even though the caller says that more may come: ESC [ D
    // is complete with its three bytes.
    const lineedit::Decoded left = lineedit::decodeKey(true, "\x1b[D", false);
    EXPECT_EQ(left.key.name, lineedit::KeyName::kLeft);
    EXPECT_EQ(left.used, 3u);
}

// --- Recall and search ---------------------------------------------------------------

TEST(LineEditor, RecallKeepsNoLineThatRepeatsTheOneBeforeIt) {
    std::vector<std::string> recall;
    // The empty line is dropped, and so is a line equal to the last one stored. The final "a"
    // stays, since its neighbour is "b" and the older "a" does not count.
    for (const char* line : {"a", "a", "", "b", "b", "a"}) {
        lineedit::remember(recall, line);
    }
    EXPECT_EQ(recall, (std::vector<std::string>{"a", "b", "a"}));

    struct Case {
        std::string keys;
        std::string line;
    };
    // Recall is a, b, a, oldest first. Having the same text at both ends shows that Up moves by
    // position and not by content: the third Up reaches the oldest line, and a fourth has nowhere
    // to go and stays.
    const std::vector<Case> cases = {
        {kUp, "a"},
        {kUp + kUp, "b"},
        {kUp + kUp + kUp, "a"},
        {kUp + kUp + kUp + kUp, "a"},
        // Down past the newest gives back the line being typed.
        {"5" + kUp + kDown, "5"},
        {"5" + kUp + kDown + kDown, "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typeInto(c.keys, true, recall).state.line, c.line) << c.keys;
    }
}

TEST(LineEditor, CtrlRSearchesBackThroughTheRecallLines) {
    const std::vector<std::string> recall = {"e", "ab1", "xyz", "ab2", "q"};
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
        std::size_t cursor;
        bool searching;
    };
    const std::vector<Case> cases = {
        {"the newest match",
         "\x12"
         "ab",
         "ab2", 0, true},
        {"ctrl-r again: an older one",
         "\x12"
         "ab\x12",
         "ab1", 0, true},
        {"no older one: the match stays",
         "\x12"
         "ab\x12\x12",
         "ab1", 0, true},
        {"escape ends the search with the line found",
         "\x12"
         "xy\x1b",
         "xyz", 0, false},
        {"escape, then ctrl-e: it acts on the line found",
         "\x12"
         "xy\x1b\x05",
         "xyz", 3, false},
        {"the cursor at the match",
         "\x12"
         "yz",
         "xyz", 1, true},
        {"backspace searches again from the newest",
         "\x12"
         "ab\x12\x7f",
         "ab2", 0, true},
        {"ctrl-g gives up: the typed line back",
         "7\x12"
         "ab\x07",
         "7", 1, false},
        {"no match: the typed line stays", "7\x12w", "7", 1, true},
        {"another key accepts and acts",
         "\x12"
         "xy" +
             kEnd + "!",
         "xyz!", 4, false},
        {"up goes on from the match",
         "\x12"
         "xy" +
             kUp,
         "ab1", 3, false},
    };
    for (const Case& c : cases) {
        const Typed typed = typeInto(c.keys, true, recall);
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.cursor) << c.name;
        EXPECT_EQ(typed.state.searching, c.searching) << c.name;
    }
    Typed accepted = typeInto(
        "\x12"
        "b1\r",
        true, recall);
    EXPECT_EQ(accepted.last, Effect::kLine);
    EXPECT_EQ(accepted.state.line, "ab1");
    EXPECT_EQ(typeInto("\x12"
                       "b1\x03",
                       true, recall)
                  .last,
              Effect::kCancel);

    Typed shown = typeInto(
        "\x12"
        "ab",
        true, recall);
    EXPECT_EQ(lineedit::render(shown.state, 80).bytes, "\r(ricerca)`ab': ab2\x1b[K\r\x1b[15C");
    Typed failed = typeInto(
        "\x12"
        "abz",
        true, recall);
    EXPECT_EQ(lineedit::render(failed.state, 80).bytes,
              "\r(ricerca fallita)`abz': ab2\x1b[K\r\x1b[24C");
    // Ctrl-R again at the oldest match fails, as a search with no match does.
    Typed oldest = typeInto(
        "\x12"
        "ab\x12\x12",
        true, recall);
    EXPECT_EQ(lineedit::render(oldest.state, 80).bytes,
              "\r(ricerca fallita)`ab': ab1\x1b[K\r\x1b[23C");
    Typed onlyMatch = typeInto(
        "\x12"
        "xy\x12",
        true, recall);
    EXPECT_TRUE(onlyMatch.state.searchFailed);
    EXPECT_EQ(onlyMatch.state.line, "xyz");
}

// --- Columns and frames ----------------------------------------------------------

TEST(LineEditor, TheCursorStandsInTheColumnOfItsCharacter) {
    struct Case {
        const char* name;
        std::string keys;
        std::size_t column;
    };
    // Columns count from 0 and include the 6 of "Path: ". With "abc" and one left the cursor is on
    // 'c', at 6 + 2 = 8. Five wide characters and two lefts leave three before the cursor: 6 + 3 *
    // 2 = 12.
    const std::vector<Case> cases = {
        {"ascii", "abc" + kLeft, 8},
        {"wide characters",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\xBC\xA2\xE5\xAD\x97" + kLeft + kLeft, 12},
        {"a combining mark takes no column",
         "e\xCC\x81"
         "a",
         8},
        {"a two-byte letter takes one", "\xC3\xA8", 7},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(c.keys);
        const lineedit::Frame frame = lineedit::render(typed.state, 80);
        EXPECT_EQ(frame.cursorColumn, c.column) << c.name;
        // The field alone would not prove that the terminal is told the same: after "\r" the
        // cursor is at column 0, so moving right by n lands on column n.
        EXPECT_NE(frame.bytes.find("\r\x1b[" + std::to_string(c.column) + "C"), std::string::npos)
            << c.name;
    }
}

// The columns a frame fills on its row: the lead before the line and the part
// of the line in view.
std::size_t rowColumns(const State& state, const lineedit::Frame& frame) {
    // A frame can hold several "\r": "\r\n\rab\x1b[K\r\x1b[2C" has one before the line break, one
    // before the row and one before the cursor move. The row lies between the last "\r" ahead of
    // the erase and the erase itself, here "ab". A frame without "\x1b[K" cannot be measured this
    // way.
    const std::size_t start = frame.bytes.rfind("\r", frame.bytes.find("\x1b[K"));
    const std::string row = frame.bytes.substr(start + 1, frame.bytes.find("\x1b[K") - start - 1);
    return lineedit::columnsOf(state.utf8, row);
}

// A line longer than the row scrolls sideways: at every key and every width,
// what is drawn stays inside the row with a column to spare, and the cursor
// stays on it, wide characters included.
TEST(LineEditor, ALongLineOfAnyCharactersStaysInsideItsRow) {
    const std::string wide = "\xE6\x97\xA5";
    // One column per character, two columns per character, and a letter with a mark that takes
    // none. Sixty pieces fill 120, 120 and 60 columns, more than the widest window below, so the
    // line has to scroll at every width.
    const std::vector<std::string> pieces = {"1+", wide, "e\xCC\x81"};
    for (std::size_t columns : {1u, 2u, 5u, 9u, 10u, 15u, 40u}) {
        for (const std::string& piece : pieces) {
            // One state goes through all 60 frames, so a frame also depends on what the earlier
            // ones left in it. Starting afresh for each length would not test scrolling.
            Typed typed = typeInto("");
            for (int i = 0; i < 60; ++i) {
                type(typed, piece);
                const lineedit::Frame frame = lineedit::render(typed.state, columns);
                // The cursor needs a column of its own inside the limit, hence less than here and
                // at most for the row below. At 10 columns the row may fill 9, and the cursor may
                // be at 0 to 8. At 1 and 2 columns the limit is held at 1, so the cursor must be
                // at 0.
                ASSERT_LT(frame.cursorColumn, std::max<std::size_t>(columns - 1, 1))
                    << columns << " " << piece;
                ASSERT_LE(rowColumns(typed.state, frame), std::max<std::size_t>(columns - 1, 1))
                    << columns << " " << piece;
                ASSERT_LE(frame.viewBegin, typed.state.cursor);
                // Equality is allowed: with the cursor after the last character, the view ends
                // exactly there.
                ASSERT_GE(frame.viewEnd, typed.state.cursor);
            }
            type(typed, kHome);
            // Going Home must scroll all the way back, not just until the cursor is in view.
            EXPECT_EQ(lineedit::render(typed.state, columns).viewBegin, 0u);
        }
    }
}

TEST(LineEditor, AFrameShowsOnlyWhatFitsHoweverLongTheLine) {
    Typed typed = typeInto(std::string(1000000, '7'));
    const lineedit::Frame frame = lineedit::render(typed.state, 80);
    EXPECT_EQ(frame.bytes, "\rPath: <" + std::string(71, '7') + "\x1b[K\r\x1b[78C");
    EXPECT_EQ(frame.viewEnd, typed.state.line.size());
    type(typed, kHome);
    EXPECT_EQ(lineedit::render(typed.state, 80).bytes,
              "\rPath: " + std::string(72, '7') + ">\x1b[K\r\x1b[6C");
}

// The view fills the room it has, whatever brought the cursor there, and
// "<" and ">" stand at the edges where text is hidden.
TEST(LineEditor, ALongLineFillsItsRoomAndMarksWhatIsHidden) {
    const std::string digits = "0123456789012345678901234567890123456789";  // 40
    struct Case {
        const char* name;
        std::string keys;
        std::size_t columns;
        std::string row;
    };
    // "Path: " leaves 20 - 6 - 1 = 13 columns at 20.
    const std::vector<Case> cases = {
        {"at the end: hidden before", digits, 20, "Path: <90123456789"},
        {"at the start: hidden after", digits + kHome, 20, "Path: 012345678901>"},
        // Moved right out of view, the cursor stands at the right edge.
        {"in the middle: both", digits + kHome + std::string(20, '\x06'), 20,
         "Path: <01234567890>"},
        {"backspace at the end keeps the room full", digits + "\x7f\x7f\x7f", 20,
         "Path: <67890123456"},
        {"a line that fits has no mark", "0123456789ab", 20, "Path: 0123456789ab"},
        {"one more and it scrolls", "0123456789abc", 20, "Path: <23456789abc"},
        {"too little room for marks", "abcdef", 3, "f"},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(c.keys);
        const lineedit::Frame frame = lineedit::render(typed.state, c.columns);
        const std::size_t clear = frame.bytes.find("\x1b[K");
        const std::size_t start = frame.bytes.rfind('\r', clear);
        EXPECT_EQ(frame.bytes.substr(start + 1, clear - start - 1), c.row) << c.name;
    }
    // Backspace after backspace from the end of a long line: the view
    // always reaches back as far as the room holds.
    Typed typed = typeInto(digits);
    for (int i = 0; i < 30; ++i) {
        type(typed, "\x7f");
        const lineedit::Frame frame = lineedit::render(typed.state, 20);
        const std::size_t shown = frame.viewEnd - frame.viewBegin;
        EXPECT_EQ(shown, std::min<std::size_t>(typed.state.line.size(),
                                               typed.state.line.size() > 12 ? 11 : 12))
            << typed.state.line.size();
    }
    // A window that grows: the line fills the wider room.
    Typed grown = typeInto(digits);
    lineedit::render(grown.state, 20);
    const lineedit::Frame wide = lineedit::renderResized(grown.state, 60);
    EXPECT_EQ(wide.viewBegin, 0u);
    EXPECT_NE(wide.bytes.find("Path: " + digits + "\x1b[K"), std::string::npos);
}

// In other locales a C1 control byte typed stays in the line and is drawn
// as the history view shows it, four columns wide.
TEST(LineEditor, AControlByteOfOtherLocalesIsDrawnVisibly) {
    Typed typed = typeInto(
        "\xE6\x97\xA5"
        "a",
        false);
    EXPECT_EQ(typed.state.line,
              "\xE6\x97\xA5"
              "a");
    type(typed, kLeft);
    const lineedit::Frame frame = lineedit::render(typed.state, 80);
    EXPECT_EQ(frame.bytes,
              "\rPath: \xE6<97>\xA5"
              "a\x1b[K\r\x1b[12C");
    type(typed, kLeft + kLeft + "\x7f");
    EXPECT_EQ(typed.state.line,
              "\x97\xA5"
              "a");
}

TEST(LineEditor, APromptThatLeavesLittleRoomGetsTheLineOnTheRowBelow) {
    struct Case {
        std::string prompt;
        std::size_t columns;
        std::string frame;
    };
    // The switch lies between 14 and 15 columns: "Path: " leaves 9 of 15 and the line stays beside
    // it, but 8 of 14 and the line goes below. The 25-column prompt at width 20 wraps and leaves
    // "one: " on its last row; the line follows there, and the cursor is at 5 + 2 = 7. In a single
    // column neither the text nor a cursor move is sent.
    const std::vector<Case> cases = {
        {"Path: ", 80, "\rPath: ab\x1b[K\r\x1b[8C"},
        {"Path: ", 14, "\r\n\rab\x1b[K\r\x1b[2C"},
        {"Path: ", 15, "\rPath: ab\x1b[K\r\x1b[8C"},
        {"Path: ", 6, "\r\n\rab\x1b[K\r\x1b[2C"},
        {"Path: ", 1, "\r\n\r\x1b[K\r"},
        // A prompt wider than the window: the row it ends on.
        {"Inserisci l'espressione: ", 20, "\rone: ab\x1b[K\r\x1b[7C"},
        {"", 1, "\r\x1b[K\r"},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto("ab", true, {}, c.prompt);
        EXPECT_EQ(lineedit::render(typed.state, c.columns).bytes, c.frame)
            << c.prompt << " " << c.columns;
    }
}

// After a change of width the editor starts again from the row the prompt
// now starts on, as the terminal reflowed the row the line was drawn on.
TEST(LineEditor, AResizeRedrawsFromTheRowsTheLineNowTakes) {
    struct Case {
        std::size_t line;
        std::size_t before;
        std::size_t after;
        std::string start;
    };
    // The number of rows to go up is the cursor's old column divided by the new width: (6 + 50) /
    // 20 is 2, (6 + 5) / 1 is 11. At 16 / 40 it is 0, and no move up is sent at all. "\x1b[J" then
    // clears everything from there down.
    const std::vector<Case> cases = {
        {50, 80, 40, "\x1b[1A\r\x1b[J"},  // the cursor at column 56: the second row
        {50, 80, 20, "\x1b[2A\r\x1b[J"}, {10, 80, 40, "\r\x1b[J"},
        {10, 80, 100, "\r\x1b[J"},       {5, 80, 1, "\x1b[11A\r\x1b[J"},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(std::string(c.line, 'a'));
        // Its bytes are not needed. The call is there for what it leaves in the state about the
        // row drawn at the old width, from which renderResized() starts.
        lineedit::render(typed.state, c.before);
        const lineedit::Frame frame = lineedit::renderResized(typed.state, c.after);
        EXPECT_EQ(frame.bytes.substr(0, c.start.size()), c.start) << c.line << " " << c.after;
        // The prompt is printed again in full, even when the new width is smaller than the prompt.
        EXPECT_EQ(frame.bytes.substr(c.start.size(), 6), "Path: ") << c.after;
        EXPECT_EQ(typed.state.drawnColumns, c.after);
    }
    // Drawn on a row of its own below the prompt: the prompt's rows too.
    Typed typed = typeInto("abc");
    // At 10 columns the prompt leaves just 4, so the line goes below it. At width 4 the 6 columns
    // of the prompt take two rows and "abc" still fits in one, so the way back to the prompt is 2
    // rows up.
    lineedit::render(typed.state, 10);
    EXPECT_TRUE(typed.state.lineOnOwnRow);
    EXPECT_EQ(lineedit::renderResized(typed.state, 4).bytes.substr(0, 8), "\x1b[2A\r\x1b[J");
}

TEST(LineEditor, CtrlLAndTheEndOfALineDrawTheWholeRow) {
    Typed typed = typeInto("12+3" + kLeft, true, {}, "Inserisci l'espressione: ");
    // The prompt is printed once by itself, and then comes an ordinary frame that starts with "\r"
    // and draws over it. The cursor is on the '3': 25 + 3 = 28.
    EXPECT_EQ(lineedit::renderFresh(typed.state, 80).bytes,
              "Inserisci l'espressione: \rInserisci l'espressione: 12+3\x1b[K\r\x1b[28C");
    // The cursor is moved to the end of the line, column 29, although it was on the '3' before.
    // What follows the line is then printed after it and not over it.
    EXPECT_EQ(lineedit::renderFinished(typed.state, 80, "\n"),
              "\rInserisci l'espressione: 12+3\x1b[K\r\x1b[29C\n");
}

// --- File-name completion --------------------------------------------------------

TEST(LineEditor, TabCompletesAFileName) {
    using lineedit::Completion;
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> candidates;
        std::string line;
        Completion completion;
    };
    const std::vector<Case> cases = {
        {"a file: nothing after it", "da", {"dati.txt"}, "dati.txt", Completion::kDone},
        {"a folder: a slash after it", "ca", {"cartella/"}, "cartella/", Completion::kDone},
        {"a folder's file",
         "cartella/d",
         {"cartella/dati.txt"},
         "cartella/dati.txt",
         Completion::kDone},
        {"the common prefix", "d", {"dati1.txt", "dati2.txt"}, "dati", Completion::kDone},
        // Where nothing completes the bell rings and the line stays.
        {"no candidate", "zz", {}, "zz", Completion::kBell},
        {"nothing to add on a first tab",
         "dati",
         {"dati1.txt", "dati2.txt"},
         "dati",
         Completion::kBell},
        {"the word after a blank", "x d", {"dati.txt"}, "x dati.txt", Completion::kDone},
        {"a common prefix cut inside a letter",
         "",
         {"\xC3\xA8"
          "a",
          "\xC3\xA9"
          "b"},
         "",
         Completion::kBell},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(c.typed);
        typed.state.completesFileNames = true;
        type(typed, "\t");
        ASSERT_EQ(typed.last, Effect::kComplete) << c.name;
        EXPECT_EQ(lineedit::complete(typed.state, c.candidates), c.completion) << c.name;
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.line.size()) << c.name;
    }
    // Nothing more to add: the second Tab lists the names.
    Typed typed = typeInto("cartella/da");
    typed.state.completesFileNames = true;
    const std::vector<std::string> candidates = {"cartella/dati1.txt", "cartella/dati2/"};
    type(typed, "\t");
    EXPECT_EQ(lineedit::complete(typed.state, candidates), Completion::kDone);
    EXPECT_EQ(typed.state.line, "cartella/dati");
    type(typed, "\t");
    EXPECT_EQ(lineedit::complete(typed.state, candidates), Completion::kList);
    EXPECT_EQ(typed.state.heldNames, (std::vector<std::string>{"dati1.txt", "dati2/"}));
    EXPECT_EQ(lineedit::renderHeldList(typed.state, 80),
              "\r\ndati1.txt  dati2/\r\nPath: \rPath: cartella/dati\x1b[K\r\x1b[19C");
    EXPECT_TRUE(typed.state.heldNames.empty());
    EXPECT_EQ(lineedit::renderList(true, {"dati1.txt", "dati2/"}, 80), "\r\ndati1.txt  dati2/\r\n");
    EXPECT_EQ(lineedit::renderList(true, {"dati1.txt", "dati2/"}, 12),
              "\r\ndati1.txt\r\ndati2/\r\n");
}

// Many names: the question first, in the program's encoding, and the
// listing only on "s"; the listing in columns that fit the window, down the
// columns first.
TEST(LineEditor, ManyNamesAreListedOnlyWhenTheUserSaysSo) {
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i) {
        many.push_back("dato" + std::to_string(i));
    }
    EXPECT_EQ(lineedit::completionQuestion(150), "Mostrare tutte le 150 possibilit\xE0? (s o n)");
    struct Case {
        std::string answer;
        Effect effect;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"s", Effect::kShowList, true},     {"S", Effect::kShowList, true},
        {" ", Effect::kShowList, true},     {"n", Effect::kShowList, false},
        {"\x7f", Effect::kShowList, false}, {"\x07", Effect::kShowList, false},
        {"x", Effect::kNothing, false},     {"\r", Effect::kNothing, false},
        {"\x03", Effect::kCancel, false},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto("dato");
        typed.state.completesFileNames = true;
        type(typed, "\t");
        EXPECT_EQ(lineedit::complete(typed.state, many), lineedit::Completion::kBell);
        type(typed, "\t");
        ASSERT_EQ(lineedit::complete(typed.state, many), lineedit::Completion::kQuestion);
        EXPECT_TRUE(lineedit::render(typed.state, 80).bytes.empty());
        type(typed, c.answer);
        EXPECT_EQ(typed.last, c.effect) << c.answer;
        EXPECT_EQ(typed.state.line, "dato") << c.answer;
        if (c.effect == Effect::kShowList) {
            const std::string shown = lineedit::renderHeldList(typed.state, 80);
            EXPECT_EQ(shown.find("dato149") != std::string::npos, c.listed) << c.answer;
            EXPECT_NE(shown.find("\r\nPath: \rPath: dato"), std::string::npos) << c.answer;
            EXPECT_FALSE(typed.state.asking);
        } else if (c.effect == Effect::kCancel) {
            EXPECT_EQ(lineedit::renderFinished(typed.state, 80, "^C\n"), "^C\n");
        } else {
            EXPECT_TRUE(typed.state.asking) << c.answer;
        }
    }
    // 100 names are listed at once.
    many.resize(lineedit::kMostNamesListedUnasked);
    Typed typed = typeInto("dato");
    typed.state.completesFileNames = true;
    type(typed, "\t");
    lineedit::complete(typed.state, many);
    type(typed, "\t");
    EXPECT_EQ(lineedit::complete(typed.state, many), lineedit::Completion::kList);

    struct ListCase {
        std::vector<std::string> names;
        std::size_t columns;
        std::string list;
    };
    const std::vector<ListCase> lists = {
        {{"a", "bb", "c", "dddd", "e"}, 80, "\r\na     bb    c     dddd  e\r\n"},
        // Six columns of "name" and two blanks fill 35 of 36 columns.
        {{"a", "bb", "c", "dddd", "e"}, 12, "\r\na     dddd\r\nbb    e\r\nc\r\n"},
        {{"a", "bb", "c", "dddd", "e"}, 4, "\r\na\r\nbb\r\nc\r\ndddd\r\ne\r\n"},
        {{"lunghissimo", "x"}, 5, "\r\nlunghissimo\r\nx\r\n"},
    };
    for (const ListCase& c : lists) {
        EXPECT_EQ(lineedit::renderList(true, c.names, c.columns), c.list) << c.columns;
    }
}

class FileNames : public testsupport::TempDirTest {};

TEST_F(FileNames, CandidatesComeFromTheFolderTheWordNames) {
    // These paths and the words below are relative, so both are resolved from the same working
    // directory.
    testsupport::writeFile("alfa.txt", "");
    testsupport::writeFile("alfa b.txt", "");
    testsupport::writeFile(".alfa", "");
    testsupport::writeFile("beta", "");
    ASSERT_EQ(mkdir("alpi", 0700), 0);
    testsupport::writeFile("alpi/cima.txt", "");
    struct Case {
        std::string word;
        std::vector<std::string> names;
    };
    // Vectors are compared in order, so the candidates must come sorted. "alfa b.txt" is never
    // offered, as a blank ends the word being completed. ".alfa" appears only when the word itself
    // begins with a dot, and a folder that does not exist gives an empty list, not an error.
    const std::vector<Case> cases = {
        {"al", {"alfa.txt", "alpi/"}},
        {"", {"alfa.txt", "alpi/", "beta"}},
        {".al", {".alfa"}},
        {"alpi/", {"alpi/cima.txt"}},
        {"alpi/c", {"alpi/cima.txt"}},
        {"nessuna/", {}},
        {"z", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editing::fileNameCandidates(c.word, true), c.names) << c.word;
    }
}

// --- Recall across runs ----------------------------------------------------------

TEST(LineEditor, TheHistoryFilesTailGivesTheLinesTheKeysCouldType) {
    struct Case {
        const char* name;
        std::string tail;
        bool cut;
        bool utf8;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"whole lines, repeats and empty ones left out",
         "a\nb\nb\n\nc\n",
         false,
         true,
         {"a", "b", "c"}},
        {"a last line without a newline", "a\nb", false, true, {"a", "b"}},
        {"the first line cut by the tail", "xyz\na\n", true, true, {"a"}},
        {"control bytes", "a\n\x01x\nb\tc\nd\n", false, true, {"a", "d"}},
        // The line between two equal ones is left out: they are repeats.
        {"repeats around a line left out", "b\n\x01\nb\n", false, true, {"b"}},
        {"bytes that are no UTF-8", "\xE8\n\xC3\xA8\n", false, true, {"\xC3\xA8"}},
        {"other locales take every byte", "\xE8\n\xC3\xA8\n", false, false, {"\xE8", "\xC3\xA8"}},
        {"other locales: C1 control bytes are typed too",
         "a\x9b"
         "2J\n\xE8\n",
         false,
         false,
         {"a\x9b"
          "2J",
          "\xE8"}},
        {"lines written with CR LF", "a\r\nb\r\n\r\n", false, true, {"a", "b"}},
        {"a CR inside a line is no line end", "a\rb\n", false, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineedit::recallLinesFromTail(c.utf8, c.tail, c.cut, 100), c.lines) << c.name;
    }
    EXPECT_EQ(lineedit::recallLinesFromTail(true, "a\nb\nc\n", false, 2),
              (std::vector<std::string>{"b", "c"}));
}

class EarlierRuns : public testsupport::TempDirTest {};

// A file of any size: only its end is read, and the lines come whole.
TEST_F(EarlierRuns, AHugeHistoryFileGivesItsNewestLinesOnly) {
    std::string history;
    for (int i = 0; i < 200000; ++i) {
        history += "comando " + std::to_string(i) + "\n";
    }
    testsupport::writeFile("function_history.txt", history);
    const std::vector<std::string> lines = editing::earlierCommands(true);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), editing::kEarlierCommands);
    EXPECT_EQ(lines.back(), "comando 199999");
    const std::size_t first = std::stoul(lines.front().substr(8));
    EXPECT_EQ(lines.front(), "comando " + std::to_string(first));
    EXPECT_EQ(lines.size(), 200000 - first);
}

// The tail read starts inside a line: what it has of that line is a fragment
// of an older command ("h" of "xh" here), never recalled; the piece read
// before it completes the line, which is.
TEST_F(EarlierRuns, TheLineThatTheTailCutsIsNotRecalled) {
    std::string history = "xh\n";
    while (history.size() < editing::kHistoryTailBytes + 1) {
        history += "k\n";
    }
    ASSERT_EQ(history.size(), editing::kHistoryTailBytes + 1);
    testsupport::writeFile("function_history.txt", history);
    EXPECT_EQ(editing::earlierCommands(true), (std::vector<std::string>{"xh", "k"}));
}

// The end of the file is read back piece by piece: a very long last line
// hides nothing before it, and the lines come as from the whole file read
// at once, however they fall on the pieces.
TEST_F(EarlierRuns, AVeryLongLineDoesNotHideTheLinesBeforeIt) {
    const std::string longLine(3 * editing::kHistoryTailBytes, 'z');
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a long last line", "a\nb\n" + longLine + "\n", {"a", "b"}},
        {"a long line between", "a\n" + longLine + "\nb\n", {"a", "b"}},
        {"a long first line", longLine + "\na\n", {"a"}},
        {"a long line without a line end", "a\n" + longLine, {"a"}},
        {"lines written with CR LF", "a\r\n" + longLine + "\r\nb\r\n", {"a", "b"}},
        {"a repeat across the long line", "a\n" + longLine + "\na\n", {"a"}},
    };
    for (const Case& c : cases) {
        testsupport::writeFile("function_history.txt", c.file);
        EXPECT_EQ(editing::earlierCommands(true), c.lines) << c.name;
    }
    // Lines of every length up to a few pieces, read back piece by piece and
    // at once.
    std::string history;
    for (int i = 0; i < 400; ++i) {
        history +=
            std::string(static_cast<std::size_t>(i * 37 % 1500), static_cast<char>('a' + i % 26)) +
            "\n";
        history += (i % 7 == 0 ? "ripetuta\nripetuta\n" : "");
    }
    testsupport::writeFile("function_history.txt", history);
    EXPECT_EQ(editing::earlierCommands(true),
              lineedit::recallLinesFromTail(true, history, false, editing::kEarlierCommands));
}

TEST_F(EarlierRuns, OnlyARegularFileIsRead) {
    EXPECT_TRUE(editing::earlierCommands(true).empty());
    ASSERT_EQ(mkfifo("function_history.txt", 0600), 0);
    EXPECT_TRUE(editing::earlierCommands(true).empty());
    testsupport::writeFile("altro.txt", "h\n");
    ASSERT_EQ(unlink("function_history.txt"), 0);
    ASSERT_EQ(symlink("altro.txt", "function_history.txt"), 0);
    EXPECT_TRUE(editing::earlierCommands(true).empty());
}

}  // namespace
