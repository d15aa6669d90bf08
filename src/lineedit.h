// The line editor, apart from any terminal: the state of one line being
// edited, the decoding of the bytes a keyboard sends into keys, one function
// that applies a key to the state and the frames that show the state on a
// screen of a given width. It reads nothing and writes nothing itself; the
// caller (editing.h) brings the bytes, writes the frames and asks the file
// system for file names, so every rule here can be tested with tables.
//
// Characters: in a UTF-8 locale one valid UTF-8 sequence, with the width the
// C library gives it (wide characters two columns, combining marks none: a
// mark moves and is deleted with the character before it); in other locales
// one byte, one column, a C1 control byte (0x80 to 0x9F) shown as "<9B>" in
// four. The line only ever holds what the keys could type: never a C0
// control but the LF that stands for a pasted line end; in a UTF-8 locale
// whole valid characters only, no C1 control; in other locales every other
// byte, since every byte typed there is text.
//
// The line is drawn on the screen row the prompt ends on and scrolls
// sideways when it is longer than the room left, with "<" and ">" at the
// edges where text is hidden. Left out on purpose: wrapping over several
// rows, the kill ring beyond the last cut (Alt-Y), key bindings of the
// user's own, colours and terminfo: any TERM but "dumb" is taken to
// understand these sequences.
//
// Written to the terminal:
//   CR                    back to the start of the row
//   CR LF                 the line on a row of its own, below a wide prompt
//   ESC [ K               erase the rest of the row
//   ESC [ J               erase to the end of the screen (after a resize)
//   ESC [ n A             the cursor n rows up (after a resize)
//   ESC [ n C             the cursor n columns right
//   ESC [ H  ESC [ 2 J    cursor home, clear the screen (Ctrl-L)
//   BEL                   Tab where nothing completes
// Read from it, the letter finals also with the parameter 1 (ESC [ 1 A); any
// other sequence is read whole and dropped:
//   ESC [ A / B / C / D, ESC O A / B / C / D     Up, Down, Right, Left
//   ESC [ 1 ; 5 C / D, ESC [ 1 ; 3 C / D,        a word right, a word left
//   ESC O c / d                                    (Ctrl or Alt with an arrow)
//   ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~       Home
//   ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~       End
//   ESC [ 3 ~                                    Delete
//   ESC [ 200 ~ ... ESC [ 201 ~                  pasted text (bracketed paste)
//   ESC b, ESC f, ESC d (or B, F, D)             Alt-B, Alt-F, Alt-D
//   ESC DEL, ESC BS                              Alt-Backspace
// ESC with any other printable character (Alt with a key) is dropped whole;
// ESC before a control byte, another ESC or nothing within the wait is a
// lone Escape, and the control byte is a key of its own (a Ctrl-C typed
// just after Escape is a Ctrl-C). In other locales than UTF-8, ESC before a
// byte from 0x80 up is a lone Escape and the byte stays text. CR, LF and
// CR LF are each one Enter.
// [decision: own-line-editor] [decision: c1-bytes-kept] [decision: character-columns]
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lineedit {

// --- Keys ---------------------------------------------------------------------

enum class KeyName {
    kNone,  // a byte or sequence the editor does not use: dropped
    kInsert,
    kLeft,       // also Ctrl-B
    kRight,      // also Ctrl-F
    kWordLeft,   // Alt-B, Ctrl-Left
    kWordRight,  // Alt-F, Ctrl-Right
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kDeleteOrEnd,    // Ctrl-D: the end of input on an empty line
    kCutToStart,     // Ctrl-U
    kCutToEnd,       // Ctrl-K
    kCutWord,        // Ctrl-W: the blank-separated word before the cursor
    kCutWordBefore,  // Alt-Backspace: the word of letters and digits before
    kCutWordAfter,   // Alt-D: the word of letters and digits after
    kYank,           // Ctrl-Y: the last cut put back
    kTranspose,      // Ctrl-T
    kUndo,           // Ctrl-_
    kUp,             // also Ctrl-P
    kDown,           // also Ctrl-N
    kSearch,         // Ctrl-R
    kGiveUp,         // Ctrl-G, inside a search
    kEscape,         // a lone Escape: ends a search
    kComplete,       // Tab
    kClearScreen,
    kStop,
    kEnter,     // CR, or CR LF
    kLineFeed,  // LF alone: Enter, or the second half of a CR LF split by a read
    kCancel,
    kPasteStart,  // ESC [ 200 ~: what follows is pasted text, up to
    kPasteEnd,    // ESC [ 201 ~
};

struct Key {
    KeyName name = KeyName::kNone;
    std::string text;  // for kInsert: one or more whole printable characters
};

// How long to wait for the rest of a key whose first bytes have arrived: the
// byte after a lone ESC comes at once or not at all; the rest of "ESC [", of
// "ESC O" or of a character may be held up by a slow link.
constexpr int kEscapeWaitMs = 500;
constexpr int kSequenceWaitMs = 1000;

struct Decoded {
    bool complete = true;  // false: the bytes may be the start of a longer key
    Key key;
    std::size_t used = 0;  // bytes taken, at least one when complete
    int waitMs = 0;        // when incomplete, how long the rest may take
};

// The key at the start of bytes (not empty). With nothingMore (nothing came
// within the wait) every start is decided: an unfinished sequence or
// character is dropped. A byte that cannot continue a sequence is not taken
// with it, so an escape sequence never swallows part of a character.
Decoded decodeKey(bool utf8, std::string_view bytes, bool nothingMore);

// --- The state of one line ---------------------------------------------------------

struct State {
    bool utf8 = false;
    bool completesFileNames = false;  // Tab completes a file name
    std::string prompt;               // its screen form since the last line end
    std::string line;                 // the bytes as typed
    std::size_t cursor = 0;           // a byte offset at a character boundary
    // The first byte in view; kScrollLost after an edit before it.
    std::size_t scroll = 0;

    // Recall: the lines of this prompt's kind, oldest first. At index
    // recall.size() stands the line being typed, kept in typed meanwhile.
    std::vector<std::string> recall;
    std::size_t recallIndex = 0;
    std::string typed;

    // Ctrl-R: the text looked for, the recall line it was found in (or
    // recall.size()), and the line as it was before the search.
    bool searching = false;
    bool searchFailed = false;
    std::string query;
    std::size_t searchIndex = 0;
    std::string lineBeforeSearch;
    std::size_t cursorBeforeSearch = 0;

    bool tabBefore = false;  // the key before was Tab
    bool cutBefore = false;  // the key before cut: a further cut joins it

    // The last cut, which Ctrl-Y puts back, and the last text searched for,
    // which Ctrl-R Ctrl-R looks for again: the caller may carry both from
    // one line to the next.
    std::string cut;
    std::string lastQuery;

    // Undo: each edit of the line as the text it replaced, the text it put
    // there and where, and the cursor before it; characters typed one after
    // another are one edit. A recalled or found line starts afresh.
    struct Edit {
        std::size_t at = 0;
        std::string removed;
        std::string inserted;
        std::size_t cursorBefore = 0;
    };
    std::vector<Edit> edits;
    bool typedBefore = false;  // the last edit was typed text

    // Enter by CR: a LF that comes first in the next line is its other half.
    bool endedByReturn = false;
    bool afterReturn = false;

    // Inside a bracketed paste: every piece of text goes into the line, a
    // line end as a LF byte in it (drawn "^J") and a Tab as a blank; no other
    // key acts. The line is then several lines: Enter hands them on one by
    // one (splitLines).
    bool pasting = false;
    bool pastedReturn = false;  // the last pasted byte was CR

    // File-name completion: the names to list below the line, and whether
    // the question "show them all?" stands below it, waiting for an answer.
    std::vector<std::string> heldNames;
    bool asking = false;

    // What the last frame left on the screen: the line on a row below the
    // prompt, the width it was drawn for, and how far the cursor stood from
    // the start of the prompt's first row, in columns.
    bool lineOnOwnRow = false;
    std::size_t drawnColumns = 0;
    std::size_t cursorOffset = 0;
};

constexpr std::size_t kScrollLost = static_cast<std::size_t>(-1);

// A fresh line after prompt, with the recall lines of its kind.
State startLine(bool utf8, std::string prompt, std::vector<std::string> recall);

// What a key asks of the caller beyond the change of the state.
enum class Effect {
    kRedraw,       // nothing but the new frame
    kLine,         // the line is done: Enter
    kEnd,          // Ctrl-D on an empty line
    kCancel,       // Ctrl-C
    kClearScreen,  // Ctrl-L: clear, then the fresh frame
    kStop,         // Ctrl-Z: the program stops as the terminal would stop it
    kComplete,     // Tab at a file-name prompt: complete() with the candidates
    kShowList,     // the question answered: renderHeldList()
    kNothing,      // nothing to draw (a key ignored while the question stands)
};

Effect applyKey(State& state, const Key& key);

// The lines of a line that holds pasted line ends, the first to be read now
// and the rest after it as if each were typed and entered; the line end at
// the very end of a paste stands for the Enter that sends it.
std::vector<std::string> splitLines(const std::string& line);

// Adds line to the end of a recall list; an empty line, or one equal to the
// newest, is not added.
void remember(std::vector<std::string>& recall, const std::string& line);

// --- File-name completion --------------------------------------------------------

// The name before the cursor: from the last blank before it.
std::string wordBeforeCursor(const State& state);

// Above this many names a listing asks first.
constexpr std::size_t kMostNamesListedUnasked = 100;

enum class Completion {
    kDone,      // the word grew: redraw
    kBell,      // nothing completes, or nothing more on a first Tab: ring
    kList,      // the names are held: renderHeldList()
    kQuestion,  // too many names: write completionQuestion() below the line
};

// Completes the word before the cursor from candidates, the names that start
// with it (a folder with "/" at its end): one candidate replaces the word, and
// several their longest common prefix; when that adds nothing on a second
// Tab, the names are held for a listing, after a question when there are
// more than kMostNamesListedUnasked. While the question stands a key answers
// it: "s", "S", "y", "Y" or a blank lists them (Effect::kShowList), "n",
// "N", Backspace, Ctrl-G and Escape do not (kShowList with no names),
// Ctrl-C cancels as always; other keys are ignored.
Completion complete(State& state, const std::vector<std::string>& candidates);

// The question, in the program's Latin-1 encoding ("\xE0" is "a" grave): the
// caller turns it into the screen form as any text of the program.
std::string completionQuestion(std::size_t names);

// The held names in columns below the line (none when the question was
// declined), then the prompt and the line afresh; the names are let go.
std::string renderHeldList(State& state, std::size_t columns);

// --- Frames ----------------------------------------------------------------------

struct Frame {
    std::string bytes;          // what to write to the terminal
    std::size_t viewBegin = 0;  // the part of the line shown, as byte offsets
    std::size_t viewEnd = 0;
    std::size_t cursorColumn = 0;  // on the screen row, from its left edge
};

// The prompt's last row and the line in view, with the cursor in place: the
// redraw after a key, on the row the last frame used. The line fills the room
// it has; "<" at the left edge and ">" at the right stand for hidden text.
// While the completion question stands nothing is drawn.
Frame render(State& state, std::size_t columns);

// The whole prompt and the line, from the start of the row the cursor is on:
// after a clear screen or a listing.
Frame renderFresh(State& state, std::size_t columns);

// The frame after a change of the window's width: from the row where the
// prompt now starts, as the terminal reflows the rows drawn before, the screen
// is cleared and drawn afresh.
Frame renderResized(State& state, std::size_t columns);

// The end of the edited line on the screen: the whole end of the line in
// view, then text (a newline, or "^C" and a newline).
std::string renderFinished(State& state, std::size_t columns, const char* text);

// A listing of names (completion), as rows below the line that fit columns.
std::string renderList(bool utf8, const std::vector<std::string>& names, std::size_t columns);

// --- Recall across runs -----------------------------------------------------------

// The lines of tail, the end of a history file (its first line cut when
// cutAtStart), that the editor could have typed, consecutive repeats and
// empty lines left out; at most limit, the newest.
std::vector<std::string> recallLinesFromTail(bool utf8, std::string_view tail, bool cutAtStart,
                                             std::size_t limit);

// --- Characters -------------------------------------------------------------------

// Whether the keys could have typed text: no C0 control or DEL; in a UTF-8
// locale whole valid printable characters only, in others any other byte.
bool typeable(bool utf8, std::string_view text);

// --- Columns ----------------------------------------------------------------------

// The columns that text takes on the screen (text in its screen form in a
// UTF-8 locale; any bytes).
std::size_t columnsOf(bool utf8, std::string_view text);

}  // namespace lineedit
