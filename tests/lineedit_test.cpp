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

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";

struct Typed {
    State state;
    Effect last = Effect::kRedraw;
};

// Decodes and applies every key of bytes, all of them there at once; what an
// unfinished key at the end leaves is decided as after the wait.
void type(Typed& typed, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = std::string_view(bytes).substr(at);
        lineedit::Decoded decoded = lineedit::decodeKey(typed.state.utf8, rest, false);
        if (!decoded.complete) {
            decoded = lineedit::decodeKey(typed.state.utf8, rest, true);
        }
        ASSERT_TRUE(decoded.complete);
        ASSERT_GT(decoded.used, 0u);
        typed.last = lineedit::applyKey(typed.state, decoded.key);
        at += decoded.used;
    }
}

Typed typeInto(const std::string& bytes, bool utf8 = true, std::vector<std::string> recall = {},
               const std::string& prompt = "Path: ") {
    Typed typed{lineedit::startLine(utf8, prompt, std::move(recall))};
    type(typed, bytes);
    return typed;
}

// --- Keys and edits ----------------------------------------------------------------

struct EditCase {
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
        {"tab is ignored outside file names", "a\tb", "ab", 2},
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
        {"other locales: a C1 control byte",
         "a\x9b"
         "2J\x85",
         false, "a2J"},
        {"other locales: alt with a byte",
         "a\x1b\xE8"
         "b",
         false, "ab"},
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
    const lineedit::Decoded left = lineedit::decodeKey(true, "\x1b[D", false);
    EXPECT_EQ(left.key.name, lineedit::KeyName::kLeft);
    EXPECT_EQ(left.used, 3u);
}

// --- Recall and search ---------------------------------------------------------------

TEST(LineEditor, RecallKeepsNoLineThatRepeatsTheOneBeforeIt) {
    std::vector<std::string> recall;
    for (const char* line : {"a", "a", "", "b", "b", "a"}) {
        lineedit::remember(recall, line);
    }
    EXPECT_EQ(recall, (std::vector<std::string>{"a", "b", "a"}));

    struct Case {
        std::string keys;
        std::string line;
    };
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
}

// --- Columns and frames ----------------------------------------------------------

TEST(LineEditor, TheCursorStandsInTheColumnOfItsCharacter) {
    struct Case {
        const char* name;
        std::string keys;
        std::size_t column;
    };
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
        EXPECT_NE(frame.bytes.find("\r\x1b[" + std::to_string(c.column) + "C"), std::string::npos)
            << c.name;
    }
}

// The columns a frame fills on its row: the lead before the line and the part
// of the line in view.
std::size_t rowColumns(const State& state, const lineedit::Frame& frame) {
    const std::size_t start = frame.bytes.rfind("\r", frame.bytes.find("\x1b[K"));
    const std::string row = frame.bytes.substr(start + 1, frame.bytes.find("\x1b[K") - start - 1);
    return lineedit::columnsOf(state.utf8, row);
}

// A line longer than the row scrolls sideways: at every key and every width,
// what is drawn stays inside the row with a column to spare, and the cursor
// stays on it, wide characters included.
TEST(LineEditor, ALongLineOfAnyCharactersStaysInsideItsRow) {
    const std::string wide = "\xE6\x97\xA5";
    const std::vector<std::string> pieces = {"1+", wide, "e\xCC\x81"};
    for (std::size_t columns : {1u, 2u, 5u, 9u, 10u, 15u, 40u}) {
        for (const std::string& piece : pieces) {
            Typed typed = typeInto("");
            for (int i = 0; i < 60; ++i) {
                type(typed, piece);
                const lineedit::Frame frame = lineedit::render(typed.state, columns);
                ASSERT_LT(frame.cursorColumn, std::max<std::size_t>(columns - 1, 1))
                    << columns << " " << piece;
                ASSERT_LE(rowColumns(typed.state, frame), std::max<std::size_t>(columns - 1, 1))
                    << columns << " " << piece;
                ASSERT_LE(frame.viewBegin, typed.state.cursor);
                ASSERT_GE(frame.viewEnd, typed.state.cursor);
            }
            type(typed, kHome);
            EXPECT_EQ(lineedit::render(typed.state, columns).viewBegin, 0u);
        }
    }
}

TEST(LineEditor, AFrameShowsOnlyWhatFitsHoweverLongTheLine) {
    Typed typed = typeInto(std::string(1000000, '7'));
    const lineedit::Frame frame = lineedit::render(typed.state, 80);
    EXPECT_EQ(frame.bytes, "\rPath: " + std::string(72, '7') + "\x1b[K\r\x1b[78C");
    EXPECT_EQ(frame.viewEnd, typed.state.line.size());
    type(typed, kHome);
    EXPECT_EQ(lineedit::render(typed.state, 80).bytes,
              "\rPath: " + std::string(73, '7') + "\x1b[K\r\x1b[6C");
}

TEST(LineEditor, APromptThatLeavesLittleRoomGetsTheLineOnTheRowBelow) {
    struct Case {
        std::string prompt;
        std::size_t columns;
        std::string frame;
    };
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
    const std::vector<Case> cases = {
        {50, 80, 40, "\x1b[1A\r\x1b[J"},  // the cursor at column 56: the second row
        {50, 80, 20, "\x1b[2A\r\x1b[J"}, {10, 80, 40, "\r\x1b[J"},
        {10, 80, 100, "\r\x1b[J"},       {5, 80, 1, "\x1b[11A\r\x1b[J"},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(std::string(c.line, 'a'));
        lineedit::render(typed.state, c.before);
        const lineedit::Frame frame = lineedit::renderResized(typed.state, c.after);
        EXPECT_EQ(frame.bytes.substr(0, c.start.size()), c.start) << c.line << " " << c.after;
        EXPECT_EQ(frame.bytes.substr(c.start.size(), 6), "Path: ") << c.after;
        EXPECT_EQ(typed.state.drawnColumns, c.after);
    }
    // Drawn on a row of its own below the prompt: the prompt's rows too.
    Typed typed = typeInto("abc");
    lineedit::render(typed.state, 10);
    EXPECT_TRUE(typed.state.lineOnOwnRow);
    EXPECT_EQ(lineedit::renderResized(typed.state, 4).bytes.substr(0, 8), "\x1b[2A\r\x1b[J");
}

TEST(LineEditor, CtrlLAndTheEndOfALineDrawTheWholeRow) {
    Typed typed = typeInto("12+3" + kLeft, true, {}, "Inserisci l'espressione: ");
    EXPECT_EQ(lineedit::renderFresh(typed.state, 80).bytes,
              "Inserisci l'espressione: \rInserisci l'espressione: 12+3\x1b[K\r\x1b[28C");
    EXPECT_EQ(lineedit::renderFinished(typed.state, 80, "\n"),
              "\rInserisci l'espressione: 12+3\x1b[K\r\x1b[29C\n");
}

// --- File-name completion --------------------------------------------------------

TEST(LineEditor, TabCompletesAFileName) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> candidates;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a file: nothing after it", "da", {"dati.txt"}, "dati.txt"},
        {"a folder: a slash after it", "ca", {"cartella/"}, "cartella/"},
        {"a folder's file", "cartella/d", {"cartella/dati.txt"}, "cartella/dati.txt"},
        {"the common prefix", "d", {"dati1.txt", "dati2.txt"}, "dati"},
        {"no candidate", "zz", {}, "zz"},
        {"the word after a blank", "x d", {"dati.txt"}, "x dati.txt"},
        {"a common prefix cut inside a letter",
         "",
         {"\xC3\xA8"
          "a",
          "\xC3\xA9"
          "b"},
         ""},
    };
    for (const Case& c : cases) {
        Typed typed = typeInto(c.typed);
        typed.state.completesFileNames = true;
        type(typed, "\t");
        ASSERT_EQ(typed.last, Effect::kComplete) << c.name;
        EXPECT_TRUE(lineedit::complete(typed.state, c.candidates).empty()) << c.name;
        EXPECT_EQ(typed.state.line, c.line) << c.name;
        EXPECT_EQ(typed.state.cursor, c.line.size()) << c.name;
    }
    // Nothing more to add: the second Tab lists the names.
    Typed typed = typeInto("cartella/da");
    typed.state.completesFileNames = true;
    const std::vector<std::string> candidates = {"cartella/dati1.txt", "cartella/dati2/"};
    type(typed, "\t");
    EXPECT_TRUE(lineedit::complete(typed.state, candidates).empty());
    EXPECT_EQ(typed.state.line, "cartella/dati");
    type(typed, "\t");
    EXPECT_EQ(lineedit::complete(typed.state, candidates),
              (std::vector<std::string>{"dati1.txt", "dati2/"}));
    EXPECT_EQ(lineedit::renderList(true, {"dati1.txt", "dati2/"}, 80), "\r\ndati1.txt  dati2/\r\n");
    EXPECT_EQ(lineedit::renderList(true, {"dati1.txt", "dati2/"}, 12),
              "\r\ndati1.txt\r\ndati2/\r\n");
}

class FileNames : public testsupport::TempDirTest {};

TEST_F(FileNames, CandidatesComeFromTheFolderTheWordNames) {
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
        {"other locales: C1 control bytes",
         "a\x9b"
         "2J\n\xE8\n",
         false,
         false,
         {"\xE8"}},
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
// of an older command ("h" of "xh" here), never recalled.
TEST_F(EarlierRuns, TheLineThatTheTailCutsIsNotRecalled) {
    std::string history = "xh\n";
    while (history.size() < editing::kHistoryTailBytes + 1) {
        history += "k\n";
    }
    ASSERT_EQ(history.size(), editing::kHistoryTailBytes + 1);
    testsupport::writeFile("function_history.txt", history);
    EXPECT_EQ(editing::earlierCommands(true), (std::vector<std::string>{"k"}));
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
