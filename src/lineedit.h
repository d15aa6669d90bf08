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
// one byte, one column. The line only ever holds what the keys could type:
// printable characters (never a C0 or C1 control, in any locale), in a UTF-8
// locale whole valid ones only.
//
// The line is drawn on the screen row the prompt ends on and scrolls
// sideways when it is longer than the room left. Left out on purpose:
// wrapping over several rows, a yank of what was cut, word moves, colours and
// terminfo: any TERM but "dumb" is taken to understand these sequences.
//
// Written to the terminal:
//   CR                    back to the start of the row
//   CR LF                 the line on a row of its own, below a wide prompt
//   ESC [ K               erase the rest of the row
//   ESC [ J               erase to the end of the screen (after a resize)
//   ESC [ n A             the cursor n rows up (after a resize)
//   ESC [ n C             the cursor n columns right
//   ESC [ H  ESC [ 2 J    cursor home, clear the screen (Ctrl-L)
// Read from it, the letter finals also with the parameter 1 (ESC [ 1 A); any
// other sequence is read whole and dropped, as are ESC and the character
// after it (Alt with a key), and a lone ESC:
//   ESC [ A / B / C / D, ESC O A / B / C / D     Up, Down, Right, Left
//   ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~       Home
//   ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~       End
//   ESC [ 3 ~                                    Delete
// [decision: own-line-editor] [decision: no-c1-controls] [decision: character-columns]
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
    kLeft,
    kRight,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kDeleteOrEnd,  // Ctrl-D: the end of input on an empty line
    kCutToStart,
    kCutToEnd,
    kCutWord,
    kUp,
    kDown,
    kSearch,    // Ctrl-R
    kGiveUp,    // Ctrl-G, inside a search
    kComplete,  // Tab
    kClearScreen,
    kStop,
    kEnter,
    kCancel,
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
};

Effect applyKey(State& state, const Key& key);

// Adds line to the end of a recall list; an empty line, or one equal to the
// newest, is not added.
void remember(std::vector<std::string>& recall, const std::string& line);

// --- File-name completion --------------------------------------------------------

// The name before the cursor: from the last blank before it.
std::string wordBeforeCursor(const State& state);

// Completes the word before the cursor from candidates, the names that start
// with it (a folder with "/" at its end): one candidate replaces the word, and
// several their longest common prefix; when that adds nothing on a second Tab,
// the names are returned for a listing (empty otherwise).
std::vector<std::string> complete(State& state, const std::vector<std::string>& candidates);

// --- Frames ----------------------------------------------------------------------

struct Frame {
    std::string bytes;          // what to write to the terminal
    std::size_t viewBegin = 0;  // the part of the line shown, as byte offsets
    std::size_t viewEnd = 0;
    std::size_t cursorColumn = 0;  // on the screen row, from its left edge
};

// The prompt's last row and the line in view, with the cursor in place: the
// redraw after a key, on the row the last frame used.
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

// Whether the keys could have typed text: printable characters only, whole
// valid ones in a UTF-8 locale.
bool typeable(bool utf8, std::string_view text);

// --- Columns ----------------------------------------------------------------------

// The columns that text takes on the screen (text in its screen form in a
// UTF-8 locale; any bytes).
std::size_t columnsOf(bool utf8, std::string_view text);

}  // namespace lineedit
