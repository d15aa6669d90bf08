// The terminal layer: standard output's buffer with the screen form, and the
// line editor on standard input.
//
// It also owns the terminal's side of a command: Ctrl-C while a command runs
// cancels it, each pause holds the terminal quiet (no echo, no line editing)
// so that typed keys wait whole for the editor, stop signals are held around
// the start of a child, and the window's title is set and given back
// (ESC [ 22 ; 0 t, ESC ] 0 ; title BEL, ESC [ 23 ; 0 t).
//
// The editor edits one line in the row the prompt ends on, scrolling it
// sideways when it is longer than the room left; it moves, deletes, cuts,
// recalls the lines of this run and redraws, and hands the finished line and
// its newline to the reads. Its state is one plain struct; the keys are free
// functions on it, grouped as moving, deleting, cutting, recall and drawing.
// Raw mode is held only while a line is edited; a signal that ends or stops
// the program gives the terminal its settings back first.
//
// Left out on purpose: wrapping over several rows, wide and combining
// characters (every UTF-8 character takes one column), Tab completion, a
// search of the recall lists, a yank of what was cut, word moves, a history
// file of the editor's own, colours and terminfo: any TERM but "dumb" is taken
// to understand the few sequences below.
//
// Written to the terminal:
//   CR                    back to the start of the row
//   CR LF                 the line on a row of its own, below a wide prompt
//   ESC [ K               erase the rest of the row
//   ESC [ n C             the cursor n columns right
//   ESC [ H  ESC [ 2 J    cursor home, clear the screen (Ctrl-L)
// Read from it, the letter finals also with the parameter 1 (ESC [ 1 A); any
// other sequence is read whole and dropped, as are ESC and the byte after it,
// and a lone ESC after 50 ms:
//   ESC [ A / B / C / D, ESC O A / B / C / D     Up, Down, Right, Left
//   ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~       Home
//   ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~       End
//   ESC [ 3 ~                                    Delete
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

namespace terminal {

// --- Screen form -------------------------------------------------------------

namespace {

void appendLatin1(unsigned char byte, std::string& screen) {
    if (byte < 0x80) {
        screen += static_cast<char>(byte);
    } else {
        screen += static_cast<char>(0xC0 | (byte >> 6));
        screen += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

// The length of the sequence that lead starts: 1 for ASCII, 0 for a byte
// that starts none (a continuation byte, an overlong lead, beyond U+10FFFF).
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Whether byte may stand at position index (1 or more) of a sequence begun by
// lead. The second byte's narrower ranges refuse overlong forms, surrogates
// and code points beyond U+10FFFF.
bool continues(unsigned char lead, int index, unsigned char byte) {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (index == 1) {
        switch (lead) {
            case 0xE0: low = 0xA0; break;
            case 0xED: high = 0x9F; break;
            case 0xF0: low = 0x90; break;
            case 0xF4: high = 0x8F; break;
            default: break;
        }
    }
    return byte >= low && byte <= high;
}

void repairByte(Utf8Repair& state, unsigned char byte, std::string& screen) {
    if (state.heldCount > 0) {
        if (continues(state.held[0], state.heldCount, byte)) {
            state.held[state.heldCount++] = byte;
            if (state.heldCount == state.needed) {
                screen.append(reinterpret_cast<const char*>(state.held),
                              static_cast<std::size_t>(state.needed));
                state.heldCount = 0;
            }
            return;
        }
        // The held bytes start no character: the lead and the continuation
        // bytes after it stand for themselves.
        settleUtf8(state, screen);
    }
    const int length = sequenceLength(byte);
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

void settleUtf8(Utf8Repair& state, std::string& screen) {
    for (int i = 0; i < state.heldCount; ++i) {
        appendLatin1(state.held[i], screen);
    }
    state.heldCount = 0;
}

namespace {

// --- Ctrl-C while a command runs -------------------------------------------------

// Set by SIGINT's handler, which is installed only when standard input is a
// terminal; cleared when the command ends.
volatile sig_atomic_t interrupted = 0;
// From the read of a command line to the end of its command.
bool commandRunning = false;

void onInterrupt(int) {
    interrupted = 1;
}

// True once Ctrl-C cancelled the running command: its output is dropped, its
// reads see the end of input and its pauses end at once.
bool refusing() {
    return interrupted != 0 && commandRunning;
}

// --- Writing to the terminal ---------------------------------------------------

// The error of the first write of standard output that failed; 0 while
// every byte has gone out. Kept at the level of the descriptor, not of the
// stream: a stream put into a failed state on purpose writes nothing and
// fails nothing.
int outputFailure = 0;

// Waits until a descriptor that was made non-blocking (by whoever shares it)
// takes bytes again: a full terminal or pipe is not a failed write.
bool waitUntilWritable() {
    struct pollfd wait = {STDOUT_FILENO, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&wait, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Writes every byte, across partial writes and interruptions. After a write
// that failed nothing more is written: the output would otherwise go on with
// a gap in it, which looks whole to whoever reads it later. A write cut by
// Ctrl-C that cancels the command is left unfinished, and is no failure.
void writeAll(const char* data, std::size_t size) {
    while (size > 0 && outputFailure == 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                if (refusing()) {
                    return;
                }
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable()) {
                continue;
            }
            outputFailure = errno;
            return;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        if (refusing()) {
            return;
        }
    }
}

void writeAll(const std::string& text) {
    writeAll(text.data(), text.size());
}

// What only a person at the terminal needs (the marks of Ctrl-C): never
// written into a pipe or a file.
void showOnTerminal(const std::string& text) {
    if (isatty(STDOUT_FILENO) == 1) {
        writeAll(text);
    }
}

// The screen form of a whole text: nothing is held for a next piece.
void appendScreenForm(const char* bytes, std::size_t size, std::string& screen) {
    Utf8Repair repair;
    repairUtf8(repair, bytes, size, screen);
    settleUtf8(repair, screen);
}

// Enough of a prompt to redraw it; a longer one keeps its end.
constexpr std::size_t kPromptLimit = 4096;

// Keeps in prompt the text written since the last newline, data included.
void keepLastRow(std::string& prompt, const char* data, std::size_t size) {
    const void* last = memrchr(data, '\n', size);
    if (last != nullptr) {
        const char* after = static_cast<const char*>(last) + 1;
        prompt.assign(after, data + size);
    } else {
        prompt.append(data, size);
    }
    if (prompt.size() > kPromptLimit) {
        prompt.erase(0, prompt.size() - kPromptLimit);
    }
}

// Standard output's buffer. A line end does not write: the buffer goes out
// when it is full or flushed, so that a long listing takes one system call per
// 64 KiB. With the screen form on, every piece passes the repair first; with
// the editor on, the text written since the last newline is kept, since it is
// the prompt that the editor redraws with the line.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer(bool screenForm, bool keepPrompt)
        : screenForm_(screenForm), keepPrompt_(keepPrompt), buffer_(kSize) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // Writes out the held bytes of an unfinished sequence as well.
    void settle() {
        writePending();
        if (screenForm_) {
            std::string screen;
            settleUtf8(repair_, screen);
            writeAll(screen);
        }
    }

    // The prompt as it stands on the screen: the text written since the
    // last newline.
    std::string promptBytesOnScreen() const {
        if (!screenForm_) {
            return prompt_;
        }
        std::string screen;
        appendScreenForm(prompt_.data(), prompt_.size(), screen);
        return screen;
    }

    // The editor moved to a new line of the screen itself.
    void newLineShown() {
        prompt_.clear();
    }

protected:
    // A cancelled command's output is refused, so that the stream fails and
    // a loop that writes a long listing stops at its next check.
    int_type overflow(int_type ch) override {
        writePending();
        if (refusing()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override {
        writePending();
        return refusing() ? -1 : 0;
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (refusing()) {
            dropPending();
            return 0;
        }
        return std::streambuf::xsputn(data, size);
    }

private:
    static constexpr std::size_t kSize = std::size_t{64} << 10;

    void dropPending() {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // What a cancelled command left in the buffer is dropped, never written.
    void writePending() {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        if (size == 0) {
            return;
        }
        if (refusing()) {
            dropPending();
            return;
        }
        if (keepPrompt_) {
            keepLastRow(prompt_, pbase(), size);
        }
        if (screenForm_) {
            screen_.clear();
            repairUtf8(repair_, pbase(), size, screen_);
            writeAll(screen_);
        } else {
            writeAll(pbase(), size);
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    bool screenForm_;
    bool keepPrompt_;
    std::vector<char> buffer_;
    Utf8Repair repair_;
    std::string screen_;
    std::string prompt_;
};

// Never destroyed: standard output is flushed at exit after every other
// static object of the program is gone.
OutputBuffer* output = nullptr;

// --- Raw mode, quiet mode and signals ---------------------------------------------

// The settings the terminal had, and those the program holds it in: raw
// while a line is edited, quiet (no echo, no line editing, the signal keys
// kept) through a pause.
struct termios savedSettings;
struct termios rawSettings;
volatile sig_atomic_t rawMode = 0;  // the terminal holds rawSettings
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

// The signals taken over while the terminal is held: those that end the
// program get the terminal's settings back before the default action runs;
// a stop gives them back and takes them again on waking. SIGINT comes only
// from outside while a line is edited, since the editor reads Ctrl-C as a
// key; in a pause it is Ctrl-C, which cancels the command.
const int kOwnSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[sizeof(kOwnSignals) / sizeof(kOwnSignals[0])];

void restoreSettings() {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
}

void raiseWithDefault(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

void onEndingSignal(int signal) {
    if (rawMode) {
        restoreSettings();
    }
    raiseWithDefault(signal);
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the editor's wait returns, and it redraws or re-enters
    // raw mode as the flags say; a pause or a write ends at Ctrl-C.
    sigaction(signal, &action, nullptr);
}

void onStop(int signal) {
    const int savedErrno = errno;
    if (rawMode) {
        restoreSettings();
    }
    raiseWithDefault(signal);
    // Running again: the editor or the pause takes the terminal back.
    installHandler(SIGTSTP, onStop);
    resumed = 1;
    errno = savedErrno;
}

void onContinue(int) {
    resumed = 1;
}

void onResize(int) {
    resized = 1;
}

// The handler that holding the terminal gives signal; none keeps the one
// there (Ctrl-C's own in a pause).
using Handler = void (*)(int);
Handler heldHandler(int signal, bool editing) {
    switch (signal) {
        case SIGTSTP: return onStop;
        case SIGCONT: return onContinue;
        case SIGWINCH: return editing ? onResize : nullptr;
        case SIGINT: return editing ? onEndingSignal : nullptr;
        default: return onEndingSignal;
    }
}

// Holds the terminal in rawSettings, taking over the signals that must give
// it back. A signal that the caller ignored (as nohup and trap '' do) stays
// ignored.
void holdTerminal(bool editing) {
    for (std::size_t i = 0; i < sizeof(kOwnSignals) / sizeof(kOwnSignals[0]); ++i) {
        sigaction(kOwnSignals[i], nullptr, &previousActions[i]);
        const Handler handler = heldHandler(kOwnSignals[i], editing);
        if (handler != nullptr && previousActions[i].sa_handler != SIG_IGN) {
            installHandler(kOwnSignals[i], handler);
        }
    }
    rawMode = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
}

void enterRaw() {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    rawSettings.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    holdTerminal(true);
}

void leaveRaw() {
    if (!rawMode) {
        return;
    }
    restoreSettings();
    rawMode = 0;
    for (std::size_t i = 0; i < sizeof(kOwnSignals) / sizeof(kOwnSignals[0]); ++i) {
        sigaction(kOwnSignals[i], &previousActions[i], nullptr);
    }
}

bool inForeground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Quiet mode for a pause: keys typed meanwhile are neither echoed nor edited
// by the terminal, and wait whole for the editor; Ctrl-C and Ctrl-Z keep
// their signals. Only in the foreground, where the settings are the
// program's to change. False when the terminal was not taken.
bool enterQuiet() {
    if (isatty(STDIN_FILENO) != 1 || !inForeground() ||
        tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return false;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    holdTerminal(false);
    return true;
}

int screenColumns() {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// --- Characters: one UTF-8 sequence in a UTF-8 locale, one byte in others ---

bool isContinuation(bool utf8, char byte) {
    return utf8 && (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t nextBoundary(bool utf8, const std::string& text, std::size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    ++at;
    while (at < text.size() && isContinuation(utf8, text[at])) {
        ++at;
    }
    return at;
}

std::size_t previousBoundary(bool utf8, const std::string& text, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    --at;
    while (at > 0 && isContinuation(utf8, text[at])) {
        --at;
    }
    return at;
}

std::size_t charactersBefore(bool utf8, const std::string& text, std::size_t at) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < at; ++i) {
        count += isContinuation(utf8, text[i]) ? 0 : 1;
    }
    return count;
}

// The byte at which character number index starts; the size past the end.
std::size_t byteOfCharacter(bool utf8, const std::string& text, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < text.size(); ++i) {
        at = nextBoundary(utf8, text, at);
    }
    return at;
}

// --- The line editor's state -------------------------------------------------------

enum class Outcome { kLine, kEnd, kCancel };

// What a byte, or an escape sequence, asks of the editor.
enum class Key {
    kNone,
    kInsert,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kCutToStart,
    kCutToEnd,
    kCutWord,
    kUp,
    kDown,
    kClearScreen,
    kStop,
    kEnter,
    kCancel,
    kEndOfInput,
};

// Everything the editor keeps between keys and between lines. The line and
// the recall lists hold bytes as typed; the prompt holds its screen form.
struct Editor {
    bool utf8 = false;
    bool atCommandPrompt = false;
    std::string pending;  // read from the terminal, not yet handled
    std::string line;
    std::size_t cursor = 0;  // a byte offset at a character boundary
    std::size_t scroll = 0;  // the first character of the line in view
    std::vector<std::string> commands;
    std::vector<std::string> answers;
    // Where Up and Down stand in the recall list; at its size, on the line
    // being typed, which typed keeps while a recalled line shows.
    std::size_t recallIndex = 0;
    std::string typed;
    std::string promptScreen;
    std::size_t promptCharacters = 0;
    bool newRowNeeded = false;  // the line has a screen row of its own below the prompt
};

// --- Drawing: the line scrolls sideways within the row the prompt ends on ---------

void measurePrompt(Editor& editor) {
    editor.promptCharacters =
        charactersBefore(editor.utf8, editor.promptScreen, editor.promptScreen.size());
    editor.newRowNeeded = false;
}

// The prompt's part on its last row of the screen, and where it ends.
std::size_t promptColumn(const Editor& editor, std::size_t columns, std::string& tail) {
    const std::size_t column = editor.promptCharacters % columns;
    const std::size_t rowStart =
        byteOfCharacter(editor.utf8, editor.promptScreen, editor.promptCharacters - column);
    tail = editor.promptScreen.substr(rowStart);
    return column;
}

// The column the line starts at, and the prompt's part on that row. A prompt
// that ends at the edge of the screen, or leaves too little room, gets the
// line on a row of its own below it.
std::size_t lineColumn(Editor& editor, std::size_t columns, std::string& promptTail) {
    if (editor.newRowNeeded) {
        return 0;
    }
    const std::size_t start = promptColumn(editor, columns, promptTail);
    if (columns < start + 9 || (start == 0 && editor.promptCharacters > 0)) {
        writeAll("\r\n");
        editor.newRowNeeded = true;
        promptTail.clear();
        return 0;
    }
    return start;
}

void scrollToCursor(Editor& editor, std::size_t room, std::size_t cursorCharacter) {
    if (cursorCharacter < editor.scroll) {
        // Moved left out of sight: the cursor comes back mid-row, with what
        // lies before it in view.
        editor.scroll = cursorCharacter > room / 2 ? cursorCharacter - room / 2 : 0;
    } else if (cursorCharacter >= editor.scroll + room) {
        editor.scroll = cursorCharacter - room + 1;
    }
}

// The part of the line in view, as the screen shows it.
void appendLineInView(const Editor& editor, std::size_t room, std::string& frame) {
    const std::size_t from = byteOfCharacter(editor.utf8, editor.line, editor.scroll);
    const std::size_t to = byteOfCharacter(editor.utf8, editor.line, editor.scroll + room);
    if (editor.utf8) {
        appendScreenForm(editor.line.data() + from, to - from, frame);
    } else {
        frame.append(editor.line, from, to - from);
    }
}

// Draws the prompt's last row and the line in view, then puts the cursor in
// place.
void redraw(Editor& editor) {
    const std::size_t columns = static_cast<std::size_t>(screenColumns());
    std::string promptTail;
    const std::size_t start = lineColumn(editor, columns, promptTail);
    const std::size_t room = columns - start - 1;
    const std::size_t cursorCharacter = charactersBefore(editor.utf8, editor.line, editor.cursor);
    scrollToCursor(editor, room, cursorCharacter);
    std::string frame = "\r" + promptTail;
    appendLineInView(editor, room, frame);
    frame += "\x1b[K\r";
    const std::size_t column = start + cursorCharacter - editor.scroll;
    if (column > 0) {
        frame += "\x1b[" + std::to_string(column) + "C";
    }
    writeAll(frame);
}

// Ctrl-L: a clear screen with the prompt at its top.
void clearScreen(Editor& editor) {
    writeAll("\x1b[H\x1b[2J");
    writeAll(editor.promptScreen);
    measurePrompt(editor);
}

// Shows the whole end of the line, then text that ends the screen row.
void finishShownLine(Editor& editor, const char* text) {
    editor.cursor = editor.line.size();
    redraw(editor);
    writeAll(text);
    output->newLineShown();
}

// --- Reading keys --------------------------------------------------------------------

// A resize redraws; waking from a stop takes raw mode again first.
void afterSignal(Editor& editor) {
    if (resumed) {
        resumed = 0;
        // Continued in the background ("bg"): the terminal belongs to the
        // shell until "fg" continues the program again, so it is neither set
        // nor drawn on now.
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
            return;
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
        resized = 1;
    }
    if (resized) {
        resized = 0;
        redraw(editor);
    }
}

// Adds what the terminal has to the pending bytes; timeoutMs -1 waits as
// long as it takes. False at the end of the terminal's input, or when
// nothing came in time.
bool readMore(Editor& editor, int timeoutMs) {
    for (;;) {
        if (resized || resumed) {
            afterSignal(editor);
        }
        struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            afterSignal(editor);
            continue;
        }
        if (ready == 0) {
            return false;
        }
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            afterSignal(editor);
            continue;
        }
        if (got <= 0) {
            return false;
        }
        editor.pending.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

// One byte of input, from what a read already brought or from the terminal.
bool readByte(Editor& editor, unsigned char& byte, int timeoutMs) {
    while (editor.pending.empty()) {
        if (!readMore(editor, timeoutMs)) {
            return false;
        }
    }
    byte = static_cast<unsigned char>(editor.pending[0]);
    editor.pending.erase(0, 1);
    return true;
}

// The rest of an escape sequence arrives within this time; a lone Escape is
// followed by nothing soon.
constexpr int kEscapeWaitMs = 50;

Key finalKey(unsigned char byte) {
    switch (byte) {
        case 'A': return Key::kUp;
        case 'B': return Key::kDown;
        case 'C': return Key::kRight;
        case 'D': return Key::kLeft;
        case 'H': return Key::kHome;
        case 'F': return Key::kEnd;
        default: return Key::kNone;
    }
}

Key controlSequenceKey(const std::string& parameters, unsigned char final) {
    if (final == '~') {
        if (parameters == "1" || parameters == "7") {
            return Key::kHome;
        }
        if (parameters == "4" || parameters == "8") {
            return Key::kEnd;
        }
        return parameters == "3" ? Key::kDelete : Key::kNone;
    }
    if (!parameters.empty() && parameters != "1") {
        return Key::kNone;  // a key with a modifier
    }
    return finalKey(final);
}

// The rest of a sequence begun by ESC [: parameter bytes up to a final byte.
Key readControlSequence(Editor& editor) {
    std::string parameters;
    unsigned char byte = 0;
    for (;;) {
        if (!readByte(editor, byte, kEscapeWaitMs)) {
            return Key::kNone;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            return controlSequenceKey(parameters, byte);
        }
        if (byte < 0x20 || byte > 0x3F) {
            return Key::kNone;  // not a sequence after all
        }
        parameters += static_cast<char>(byte);
    }
}

// Reads the rest of an escape sequence and names the key it stands for;
// kNone for every sequence the editor does not use, which is dropped whole.
Key readEscape(Editor& editor) {
    unsigned char byte = 0;
    if (!readByte(editor, byte, kEscapeWaitMs)) {
        return Key::kNone;
    }
    if (byte == 'O') {
        return readByte(editor, byte, kEscapeWaitMs) ? finalKey(byte) : Key::kNone;
    }
    return byte == '[' ? readControlSequence(editor) : Key::kNone;
}

// The key that byte, and the escape sequence it may begin, stand for.
// Tab and the other control bytes stand for none.
Key readKey(Editor& editor, unsigned char byte) {
    switch (byte) {
        case '\r':
        case '\n': return Key::kEnter;
        case 0x01: return Key::kHome;    // Ctrl-A
        case 0x03: return Key::kCancel;  // Ctrl-C
        case 0x05: return Key::kEnd;     // Ctrl-E
        case 0x04:                       // Ctrl-D: on an empty line, the end of input
            return editor.line.empty() ? Key::kEndOfInput : Key::kDelete;
        case 0x08:  // Ctrl-H
        case 0x7F: return Key::kBackspace;
        case 0x0B: return Key::kCutToEnd;     // Ctrl-K
        case 0x0C: return Key::kClearScreen;  // Ctrl-L
        case 0x15: return Key::kCutToStart;   // Ctrl-U
        case 0x17: return Key::kCutWord;      // Ctrl-W
        case 0x1A: return Key::kStop;         // Ctrl-Z
        case 0x1B: return readEscape(editor);
        default: return byte >= 0x20 ? Key::kInsert : Key::kNone;
    }
}

// --- Editing keys ------------------------------------------------------------------

void moveCursor(Editor& editor, Key key) {
    switch (key) {
        case Key::kLeft:
            editor.cursor = previousBoundary(editor.utf8, editor.line, editor.cursor);
            break;
        case Key::kRight:
            editor.cursor = nextBoundary(editor.utf8, editor.line, editor.cursor);
            break;
        case Key::kHome: editor.cursor = 0; break;
        case Key::kEnd: editor.cursor = editor.line.size(); break;
        default: break;
    }
}

// Backspace the character before the cursor, Delete the one under it.
void deleteCharacter(Editor& editor, Key key) {
    if (key == Key::kBackspace) {
        const std::size_t from = previousBoundary(editor.utf8, editor.line, editor.cursor);
        editor.line.erase(from, editor.cursor - from);
        editor.cursor = from;
    } else {
        const std::size_t to = nextBoundary(editor.utf8, editor.line, editor.cursor);
        editor.line.erase(editor.cursor, to - editor.cursor);
    }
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

// Ctrl-U to the start of the line, Ctrl-K to its end, Ctrl-W the word before.
void cut(Editor& editor, Key key) {
    if (key == Key::kCutToEnd) {
        editor.line.erase(editor.cursor);
        return;
    }
    const std::size_t from =
        key == Key::kCutToStart ? 0 : startOfWordBefore(editor.line, editor.cursor);
    editor.line.erase(from, editor.cursor - from);
    editor.cursor = from;
}

// --- Recall ------------------------------------------------------------------------

std::vector<std::string>& recallList(Editor& editor) {
    return editor.atCommandPrompt ? editor.commands : editor.answers;
}

void remember(Editor& editor, const std::string& line) {
    std::vector<std::string>& list = recallList(editor);
    if (!line.empty() && (list.empty() || list.back() != line)) {
        list.push_back(line);
    }
}

// Up one line back, Down one line on; past the newest, the line being typed.
void recall(Editor& editor, Key key) {
    const std::vector<std::string>& list = recallList(editor);
    if (key == Key::kUp ? editor.recallIndex == 0 : editor.recallIndex >= list.size()) {
        return;
    }
    if (editor.recallIndex == list.size()) {
        editor.typed = editor.line;
    }
    editor.recallIndex = key == Key::kUp ? editor.recallIndex - 1 : editor.recallIndex + 1;
    editor.line = editor.recallIndex == list.size() ? editor.typed : list[editor.recallIndex];
    editor.cursor = editor.line.size();
}

// --- Editing one line --------------------------------------------------------------

void applyKey(Editor& editor, Key key, unsigned char byte) {
    switch (key) {
        case Key::kLeft:
        case Key::kRight:
        case Key::kHome:
        case Key::kEnd: moveCursor(editor, key); break;
        case Key::kBackspace:
        case Key::kDelete: deleteCharacter(editor, key); break;
        case Key::kCutToStart:
        case Key::kCutToEnd:
        case Key::kCutWord: cut(editor, key); break;
        case Key::kUp:
        case Key::kDown: recall(editor, key); break;
        case Key::kClearScreen: clearScreen(editor); break;
        case Key::kStop: raise(SIGTSTP); break;  // what the terminal would do outside raw mode
        case Key::kInsert: editor.line.insert(editor.cursor++, 1, static_cast<char>(byte)); break;
        default: break;
    }
}

// True when key finished the line one way or another, with outcome.
bool finishesLine(Editor& editor, Key key, Outcome& outcome) {
    switch (key) {
        case Key::kEnter:
            finishShownLine(editor, "\n");
            outcome = Outcome::kLine;
            return true;
        case Key::kCancel:
            finishShownLine(editor, "^C\n");
            outcome = Outcome::kCancel;
            return true;
        case Key::kEndOfInput: outcome = Outcome::kEnd; return true;
        default: return false;
    }
}

void startLine(Editor& editor, const std::string& prompt) {
    editor.line.clear();
    editor.cursor = 0;
    editor.scroll = 0;
    editor.recallIndex = recallList(editor).size();
    editor.promptScreen = prompt;
    measurePrompt(editor);
    redraw(editor);
}

// Keys until one finishes the line. Ctrl-C at the command prompt only starts
// a fresh line after the prompt.
Outcome editUntilFinished(Editor& editor) {
    for (;;) {
        unsigned char byte = 0;
        if (!readByte(editor, byte, -1)) {
            return Outcome::kEnd;
        }
        const Key key = readKey(editor, byte);
        Outcome outcome = Outcome::kLine;
        if (!finishesLine(editor, key, outcome)) {
            applyKey(editor, key, byte);
            if (resumed) {
                // Back from Ctrl-Z: drawn only once the terminal is ours.
                afterSignal(editor);
            } else if (editor.pending.empty()) {
                // Keys that came together are drawn once.
                redraw(editor);
            }
        } else if (outcome != Outcome::kCancel || !editor.atCommandPrompt) {
            return outcome;
        } else {
            const std::string prompt = editor.promptScreen;
            writeAll(prompt);
            startLine(editor, prompt);
        }
    }
}

// Edits one line after the prompt already on the screen; the line is in
// result for kLine.
Outcome edit(Editor& editor, std::string& result) {
    enterRaw();
    startLine(editor, output->promptBytesOnScreen());
    const Outcome outcome = editUntilFinished(editor);
    leaveRaw();
    if (outcome == Outcome::kLine) {
        remember(editor, editor.line);
        result = editor.line;
    }
    editor.atCommandPrompt = false;
    return outcome;
}

// Standard input read through the editor: each edited line and its newline
// are what the reads see, byte for byte as from a pipe. After Ctrl-D on an
// empty line, and after Ctrl-C until the command prompt clears it, every read
// sees the end of input, so that no dialogue asks again.
class EditorBuffer : public std::streambuf {
public:
    explicit EditorBuffer(bool utf8) {
        editor.utf8 = utf8;
    }

    Editor editor;
    bool ended = false;
    bool cancelled = false;

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (ended || cancelled || refusing()) {
            return traits_type::eof();
        }
        std::cout.flush();
        output->settle();
        std::string line;
        switch (edit(editor, line)) {
            case Outcome::kEnd: ended = true; return traits_type::eof();
            case Outcome::kCancel: cancelled = true; return traits_type::eof();
            case Outcome::kLine: break;
        }
        current_ = line + '\n';
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string current_;
};

EditorBuffer* input = nullptr;

// Ctrl-C at the command prompt without the editor: the terminal dropped the
// line typed so far and showed "^C"; the prompt's row is shown again below.
void promptAgain() {
    interrupted = 0;
    showOnTerminal("\n" + output->promptBytesOnScreen());
}

// Standard input when no line is edited. Output is flushed right before the
// program would wait for input, that is before each read of the descriptor,
// and not before each read of the stream: a thousand answers already waiting
// in a pipe then cost no write each, and a person still sees every prompt
// before the program waits. Read errors other than an interruption end the
// input, as they end a stream.
class PlainInputBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        std::cout.flush();
        ssize_t got = 0;
        do {
            if (refusing()) {
                return traits_type::eof();
            }
            got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
            if (got < 0 && errno == EINTR && interrupted && !commandRunning) {
                promptAgain();
            }
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    char buffer_[64 * 1024];
};

// A standard descriptor that the program was started without would be the
// number of the next file it opens, and its output or its reads would then
// go to that file. Each gets /dev/null instead (open takes the lowest free
// number); a missing standard output also counts as a failed write.
void keepStandardDescriptorsOpen() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int devNull = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (devNull >= 0 && devNull != fd) {
            close(devNull);
        }
        if (fd == STDOUT_FILENO) {
            outputFailure = EBADF;
        }
    }
}

void onBrokenPipe(int) {}

// A reader that went away makes the next write fail with EPIPE instead of
// ending the program, which then runs the rest of the session (its files
// and history are the user's work) and reports the failure at the end. A
// handler, not SIG_IGN: the shell commands the program starts get the
// default action back, as an ignored signal would be handed down to them.
void keepRunningOnBrokenPipe() {
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        installHandler(SIGPIPE, onBrokenPipe);
    }
}

}  // namespace

bool localeIsUtf8() {
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr &&
               (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    }
    setlocale(LC_CTYPE, "C");
    return utf8;
}

namespace {

bool terminalCanEdit() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

// Ctrl-C cancels the running command where standard input is a terminal;
// elsewhere, and where the caller ignored it, SIGINT keeps its effect.
void takeCtrlC() {
    struct sigaction current;
    if (isatty(STDIN_FILENO) == 1 && sigaction(SIGINT, nullptr, &current) == 0 &&
        current.sa_handler != SIG_IGN) {
        installHandler(SIGINT, onInterrupt);
    }
}

// The title was set with the terminal's sequence, and the old one pushed on
// the terminal's title stack.
bool titleShown = false;

// The end of a command cut short by Ctrl-C: what it left pending is dropped
// and the row that shows "^C" is ended. True when it was cut short.
bool settleCancelledCommand() {
    const bool cut = refusing();
    if (cut && output != nullptr) {
        output->pubsync();  // drops, since the command is cancelled
    }
    interrupted = 0;
    commandRunning = false;
    if (cut) {
        showOnTerminal("\n");
    }
    return cut;
}

// The opener still running after its wait, reaped at the next start.
pid_t openerLeftRunning = -1;

// How long an opener is waited for; one still running then is taken as
// showing the page (a browser started in its foreground).
constexpr int kOpenerWaitMs = 3000;
constexpr int kOpenerPollMs = 10;

void sleepMs(int milliseconds) {
    struct timespec pause = {0, static_cast<long>(milliseconds) * 1000000L};
    nanosleep(&pause, nullptr);
}

// The executable file name on the search path, or "" when there is none.
std::string findOnSearchPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = std::min(folders.find(':', from), folders.size());
        const std::string folder = end == from ? "." : folders.substr(from, end - from);
        const std::string candidate = folder + "/" + name;
        if (!folders.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end >= folders.size()) {
            return "";
        }
        from = end + 1;
    }
}

// In the child: a session of its own, so that no terminal is there to take
// over, and the standard streams on /dev/null.
[[noreturn]] void becomeDetached(const char* file, char* const* argv) {
    setsid();
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(nothing, fd);
        }
        if (nothing > STDERR_FILENO) {
            close(nothing);
        }
    }
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(file, argv);
    _exit(127);
}

}  // namespace

void start() {
    keepStandardDescriptorsOpen();
    keepRunningOnBrokenPipe();
    std::ios::sync_with_stdio(false);
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    const bool utf8 = outputIsTerminal && localeIsUtf8();
    const bool edit = outputIsTerminal && inputIsTerminal && terminalCanEdit();
    // The prompt is kept wherever Ctrl-C may have to show it again.
    output = new OutputBuffer(utf8, edit || inputIsTerminal);
    std::cout.rdbuf(output);
    if (edit) {
        input = new EditorBuffer(utf8);
        std::cin.rdbuf(input);
    } else {
        std::cin.rdbuf(new PlainInputBuffer);
    }
    // Both input buffers flush the output before they wait themselves.
    std::cin.tie(nullptr);
    takeCtrlC();
}

void finish() {
    if (settleCancelledCommand()) {
        std::cout.clear();
    }
    std::cout.flush();
    if (output != nullptr) {
        output->settle();
    }
    if (titleShown) {
        writeAll("\x1b[23;0t");
        titleShown = false;
    }
    leaveRaw();
}

void showTitle(const std::string& title) {
    if (isatty(STDOUT_FILENO) != 1 || !terminalCanEdit()) {
        return;
    }
    std::cout.flush();
    writeAll("\x1b[22;0t\x1b]0;" + title + "\x07");
    titleShown = true;
}

void beginCommand() {
    interrupted = 0;
    commandRunning = true;
}

bool endCommand() {
    const bool cut = settleCancelledCommand();
    if (cut) {
        std::cout.clear();
        std::cin.clear();
    }
    return cut;
}

bool commandCancelled() {
    return refusing() || cancelled();
}

bool pause(int milliseconds) {
    if (refusing()) {
        return false;
    }
    // Quiet before the output shows, so that no key typed in answer to it
    // meets the terminal's own echo.
    const bool quiet = enterQuiet();
    std::cout.flush();
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += milliseconds / 1000;
    end.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec += 1;
        end.tv_nsec -= 1000000000L;
    }
    while (!refusing()) {
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) != EINTR) {
            break;
        }
        if (resumed) {
            // Back from a stop: quiet again, once the terminal is ours.
            resumed = 0;
            if (quiet && inForeground()) {
                tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
            }
        }
    }
    if (quiet) {
        leaveRaw();
    }
    if (!refusing()) {
        return true;
    }
    if (quiet) {
        // Without echo the terminal showed nothing of the key.
        showOnTerminal("^C");
    }
    return false;
}

namespace {

const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

}  // namespace

StopSignalsHeld::StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kStopSignals) {
        sigaddset(&stops, signal);
    }
    // Blocked first, so that a stop that comes now is kept for later;
    // ignored for the child, whose shell clears its signal mask.
    sigprocmask(SIG_BLOCK, &stops, &previousMask_);
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kStopCount; ++i) {
        sigaction(kStopSignals[i], &ignore, &previousActions_[i]);
    }
}

StopSignalsHeld::~StopSignalsHeld() {
    for (std::size_t i = 0; i < kStopCount; ++i) {
        sigaction(kStopSignals[i], &previousActions_[i], nullptr);
    }
    // A stop kept meanwhile lands now.
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool outputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool startOpener(const char* name, const std::string& address) {
    if (openerLeftRunning > 0 && waitpid(openerLeftRunning, nullptr, WNOHANG) != 0) {
        openerLeftRunning = -1;
    }
    const std::string file = findOnSearchPath(name);
    if (file.empty()) {
        return false;
    }
    std::string argument = address;
    std::string program = name;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    std::cout.flush();
    pid_t child = -1;
    {
        const StopSignalsHeld held;
        child = fork();
        if (child == 0) {
            becomeDetached(file.c_str(), argv);
        }
    }
    if (child < 0) {
        return false;
    }
    for (int waited = 0;; waited += kOpenerPollMs) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (ended < 0 && errno != EINTR) {
            return false;
        }
        if (waited >= kOpenerWaitMs || refusing()) {
            openerLeftRunning = child;
            return true;
        }
        sleepMs(kOpenerPollMs);
    }
}

void release() {
    leaveRaw();
}

int outputError() {
    return outputFailure;
}

void markCommandPrompt() {
    if (input != nullptr) {
        input->editor.atCommandPrompt = true;
    }
}

bool cancelled() {
    return input != nullptr && input->cancelled;
}

void clearCancel() {
    if (input != nullptr) {
        input->cancelled = false;
    }
}

}  // namespace terminal
