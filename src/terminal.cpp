// The terminal layer: standard output's buffer with the screen form, and the
// line editor on standard input.
#include "terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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

// --- Writing to the terminal ---------------------------------------------------

// Writes every byte, across partial writes and interruptions. A failed
// standard output loses what was written to it, as any stream would.
void writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void writeAll(const std::string& text) {
    writeAll(text.data(), text.size());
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
        Utf8Repair repair;
        repairUtf8(repair, prompt_.data(), prompt_.size(), screen);
        settleUtf8(repair, screen);
        return screen;
    }

    // The editor moved to a new line of the screen itself.
    void newLineShown() {
        prompt_.clear();
    }

protected:
    int_type overflow(int_type ch) override {
        writePending();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override {
        writePending();
        return 0;
    }

private:
    static constexpr std::size_t kSize = std::size_t{64} << 10;
    // Enough of a prompt to redraw it; a longer one keeps its end.
    static constexpr std::size_t kPromptLimit = 4096;

    void writePending() {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        if (size == 0) {
            return;
        }
        if (keepPrompt_) {
            keepPrompt(pbase(), size);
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

    void keepPrompt(const char* data, std::size_t size) {
        const void* last = memrchr(data, '\n', size);
        if (last != nullptr) {
            const char* after = static_cast<const char*>(last) + 1;
            prompt_.assign(after, data + size);
        } else {
            prompt_.append(data, size);
        }
        if (prompt_.size() > kPromptLimit) {
            prompt_.erase(0, prompt_.size() - kPromptLimit);
        }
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

// --- Raw mode and signals --------------------------------------------------------

struct termios savedSettings;
struct termios rawSettings;
volatile sig_atomic_t rawMode = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

// The signals that end the program while it edits a line: the terminal gets
// its settings back before the default action runs. SIGINT comes only from
// outside, since the editor reads Ctrl-C as a key.
const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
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
    // raw mode as the flags say.
    sigaction(signal, &action, nullptr);
}

void onStop(int signal) {
    const int savedErrno = errno;
    if (rawMode) {
        restoreSettings();
    }
    raiseWithDefault(signal);
    // Running again: the editor takes the terminal back.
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

void enterRaw() {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    rawSettings.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    for (std::size_t i = 0; i < sizeof(kOwnSignals) / sizeof(kOwnSignals[0]); ++i) {
        sigaction(kOwnSignals[i], nullptr, &previousActions[i]);
    }
    for (int signal : kEndingSignals) {
        installHandler(signal, onEndingSignal);
    }
    installHandler(SIGTSTP, onStop);
    installHandler(SIGCONT, onContinue);
    installHandler(SIGWINCH, onResize);
    rawMode = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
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

int screenColumns() {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// --- The line editor ---------------------------------------------------------------

enum class Outcome { kLine, kEnd, kCancel };

enum class Key {
    kNone,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kDelete,
};

class Editor {
public:
    explicit Editor(bool utf8) : utf8_(utf8) {}

    bool atCommandPrompt = false;

    // Edits one line after the prompt already on the screen.
    Outcome edit(std::string& result) {
        enterRaw();
        startLine(output->promptBytesOnScreen());
        const Outcome outcome = run();
        leaveRaw();
        if (outcome == Outcome::kLine) {
            remember(line_);
            result = line_;
        }
        atCommandPrompt = false;
        return outcome;
    }

private:
    void startLine(const std::string& prompt) {
        line_.clear();
        cursor_ = 0;
        scroll_ = 0;
        recallIndex_ = recallList().size();
        promptScreen_ = prompt;
        measurePrompt();
        redraw();
    }

    Outcome run() {
        for (;;) {
            unsigned char byte = 0;
            if (!readByte(byte, -1)) {
                return Outcome::kEnd;
            }
            Outcome outcome = Outcome::kLine;
            if (handleByte(byte, outcome)) {
                if (outcome != Outcome::kCancel || !atCommandPrompt) {
                    return outcome;
                }
                // Ctrl-C at the command prompt: a fresh line after the prompt.
                const std::string prompt = promptScreen_;
                writeAll(prompt);
                startLine(prompt);
                continue;
            }
            if (pending_.empty()) {
                redraw();
            }
        }
    }

    // True when byte finished the line one way or another.
    bool handleByte(unsigned char byte, Outcome& outcome) {
        switch (byte) {
            case '\r':
            case '\n':
                finishShownLine("\n");
                outcome = Outcome::kLine;
                return true;
            case 0x03:  // Ctrl-C
                finishShownLine("^C\n");
                outcome = Outcome::kCancel;
                return true;
            case 0x04:  // Ctrl-D
                if (line_.empty()) {
                    outcome = Outcome::kEnd;
                    return true;
                }
                deleteForward();
                return false;
            case 0x01: cursor_ = 0; return false;             // Ctrl-A
            case 0x05: cursor_ = line_.size(); return false;  // Ctrl-E
            case 0x08:                                        // Ctrl-H
            case 0x7F: deleteBackward(); return false;
            case 0x0B: line_.erase(cursor_); return false;  // Ctrl-K
            case 0x15:                                      // Ctrl-U
                line_.erase(0, cursor_);
                cursor_ = 0;
                return false;
            case 0x17: cutWord(); return false;  // Ctrl-W
            case 0x0C:                           // Ctrl-L
                writeAll("\x1b[H\x1b[2J");
                writeAll(promptScreen_);
                measurePrompt();
                return false;
            case 0x1A:  // Ctrl-Z: what the terminal would do outside raw mode
                raise(SIGTSTP);
                return false;
            case 0x1B: applyKey(readEscape()); return false;
            default:
                if (byte >= 0x20) {
                    line_.insert(cursor_, 1, static_cast<char>(byte));
                    ++cursor_;
                }
                return false;
        }
    }

    void applyKey(Key key) {
        switch (key) {
            case Key::kLeft: cursor_ = previousBoundary(cursor_); break;
            case Key::kRight: cursor_ = nextBoundary(cursor_); break;
            case Key::kHome: cursor_ = 0; break;
            case Key::kEnd: cursor_ = line_.size(); break;
            case Key::kDelete: deleteForward(); break;
            case Key::kUp: recall(-1); break;
            case Key::kDown: recall(1); break;
            case Key::kNone: break;
        }
    }

    // Reads the rest of an escape sequence and names the key it stands for;
    // kNone for every sequence the editor does not use, which is dropped whole.
    Key readEscape() {
        unsigned char byte = 0;
        // A lone Escape is followed by nothing soon.
        if (!readByte(byte, 50)) {
            return Key::kNone;
        }
        if (byte == 'O') {
            if (!readByte(byte, 50)) {
                return Key::kNone;
            }
            return finalKey(byte);
        }
        if (byte != '[') {
            return Key::kNone;
        }
        std::string parameters;
        for (;;) {
            if (!readByte(byte, 50)) {
                return Key::kNone;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                break;
            }
            if (byte < 0x20 || byte > 0x3F) {
                return Key::kNone;  // not a sequence after all
            }
            parameters += static_cast<char>(byte);
        }
        if (byte == '~') {
            if (parameters == "1" || parameters == "7") {
                return Key::kHome;
            }
            if (parameters == "4" || parameters == "8") {
                return Key::kEnd;
            }
            if (parameters == "3") {
                return Key::kDelete;
            }
            return Key::kNone;
        }
        if (!parameters.empty() && parameters != "1") {
            return Key::kNone;  // a key with a modifier
        }
        return finalKey(byte);
    }

    static Key finalKey(unsigned char byte) {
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

    // One byte of input, from what a read already brought or from the
    // terminal; timeoutMs -1 waits as long as it takes. False at the end of
    // the terminal's input, or when nothing came in time.
    bool readByte(unsigned char& byte, int timeoutMs) {
        while (pending_.empty()) {
            if (resized || resumed) {
                afterSignal();
            }
            struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&wait, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) {
                afterSignal();
                continue;
            }
            if (ready == 0) {
                return false;
            }
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                afterSignal();
                continue;
            }
            if (got <= 0) {
                return false;
            }
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
        byte = static_cast<unsigned char>(pending_[0]);
        pending_.erase(0, 1);
        return true;
    }

    void afterSignal() {
        if (resumed) {
            resumed = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
            resized = 1;
        }
        if (resized) {
            resized = 0;
            redraw();
        }
    }

    // --- Characters: one UTF-8 sequence, or one byte in other locales.

    bool continuation(std::size_t at) const {
        return utf8_ && (static_cast<unsigned char>(line_[at]) & 0xC0) == 0x80;
    }

    std::size_t nextBoundary(std::size_t at) const {
        if (at >= line_.size()) {
            return line_.size();
        }
        ++at;
        while (at < line_.size() && continuation(at)) {
            ++at;
        }
        return at;
    }

    std::size_t previousBoundary(std::size_t at) const {
        if (at == 0) {
            return 0;
        }
        --at;
        while (at > 0 && continuation(at)) {
            --at;
        }
        return at;
    }

    std::size_t charactersBefore(std::size_t at) const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < at; ++i) {
            count += continuation(i) ? 0 : 1;
        }
        return count;
    }

    std::size_t byteOfCharacter(std::size_t index) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < index && at < line_.size(); ++i) {
            at = nextBoundary(at);
        }
        return at;
    }

    void deleteBackward() {
        const std::size_t from = previousBoundary(cursor_);
        line_.erase(from, cursor_ - from);
        cursor_ = from;
    }

    void deleteForward() {
        line_.erase(cursor_, nextBoundary(cursor_) - cursor_);
    }

    // The blanks before the cursor, then the word before them.
    void cutWord() {
        std::size_t from = cursor_;
        while (from > 0 && line_[from - 1] == ' ') {
            --from;
        }
        while (from > 0 && line_[from - 1] != ' ') {
            --from;
        }
        line_.erase(from, cursor_ - from);
        cursor_ = from;
    }

    // --- Recall.

    std::vector<std::string>& recallList() {
        return atCommandPrompt ? commands_ : answers_;
    }

    void remember(const std::string& line) {
        std::vector<std::string>& list = recallList();
        if (!line.empty() && (list.empty() || list.back() != line)) {
            list.push_back(line);
        }
    }

    void recall(int step) {
        const std::vector<std::string>& list = recallList();
        if (step < 0 && recallIndex_ == 0) {
            return;
        }
        if (step > 0 && recallIndex_ >= list.size()) {
            return;
        }
        if (recallIndex_ == list.size()) {
            typed_ = line_;
        }
        recallIndex_ = step < 0 ? recallIndex_ - 1 : recallIndex_ + 1;
        line_ = recallIndex_ == list.size() ? typed_ : list[recallIndex_];
        cursor_ = line_.size();
    }

    // --- Drawing: the line scrolls sideways within the row the prompt ends on.

    std::size_t screenCharacters(const std::string& screen) const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < screen.size(); ++i) {
            const bool isContinuation = (static_cast<unsigned char>(screen[i]) & 0xC0) == 0x80;
            count += (utf8_ && isContinuation) ? 0 : 1;
        }
        return count;
    }

    void measurePrompt() {
        promptCharacters_ = screenCharacters(promptScreen_);
        newRowNeeded_ = false;
    }

    // The prompt's part on its last row of the screen, and where it ends.
    std::size_t promptColumn(std::size_t columns, std::string& tail) const {
        const std::size_t column = promptCharacters_ % columns;
        std::size_t skip = promptCharacters_ - column;
        std::size_t at = 0;
        while (skip > 0 && at < promptScreen_.size()) {
            ++at;
            while (at < promptScreen_.size() && utf8_ &&
                   (static_cast<unsigned char>(promptScreen_[at]) & 0xC0) == 0x80) {
                ++at;
            }
            --skip;
        }
        tail = promptScreen_.substr(at);
        return column;
    }

    void redraw() {
        const std::size_t columns = static_cast<std::size_t>(screenColumns());
        std::string promptTail;
        std::size_t start = newRowNeeded_ ? 0 : promptColumn(columns, promptTail);
        // A prompt that ends at the edge of the screen, or leaves too little
        // room, gets the line on a row of its own below it.
        if (!newRowNeeded_ && (columns < start + 9 || (start == 0 && promptCharacters_ > 0))) {
            writeAll("\r\n");
            newRowNeeded_ = true;
        }
        if (newRowNeeded_) {
            start = 0;
            promptTail.clear();
        }
        const std::size_t room = columns - start - 1;
        const std::size_t cursorCharacter = charactersBefore(cursor_);
        if (cursorCharacter < scroll_) {
            // Moved left out of sight: the cursor comes back mid-row, with
            // what lies before it in view.
            scroll_ = cursorCharacter > room / 2 ? cursorCharacter - room / 2 : 0;
        } else if (cursorCharacter >= scroll_ + room) {
            scroll_ = cursorCharacter - room + 1;
        }
        const std::size_t from = byteOfCharacter(scroll_);
        const std::size_t to = byteOfCharacter(scroll_ + room);
        std::string frame = "\r" + promptTail;
        if (utf8_) {
            Utf8Repair repair;
            repairUtf8(repair, line_.data() + from, to - from, frame);
            settleUtf8(repair, frame);
        } else {
            frame.append(line_, from, to - from);
        }
        frame += "\x1b[K\r";
        const std::size_t column = start + cursorCharacter - scroll_;
        if (column > 0) {
            frame += "\x1b[" + std::to_string(column) + "C";
        }
        writeAll(frame);
    }

    // Shows the whole end of the line, then text that ends the screen row.
    void finishShownLine(const char* text) {
        cursor_ = line_.size();
        redraw();
        writeAll(text);
        output->newLineShown();
    }

    bool utf8_;
    std::string pending_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::size_t scroll_ = 0;
    std::vector<std::string> commands_;
    std::vector<std::string> answers_;
    std::size_t recallIndex_ = 0;
    std::string typed_;
    std::string promptScreen_;
    std::size_t promptCharacters_ = 0;
    bool newRowNeeded_ = false;
};

// Standard input read through the editor: each edited line and its newline
// are what the reads see, byte for byte as from a pipe. After Ctrl-D on an
// empty line, and after Ctrl-C until the command prompt clears it, every read
// sees the end of input, so that no dialogue asks again.
class EditorBuffer : public std::streambuf {
public:
    explicit EditorBuffer(bool utf8) : editor(utf8) {}

    Editor editor;
    bool ended = false;
    bool cancelled = false;

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (ended || cancelled) {
            return traits_type::eof();
        }
        std::cout.flush();
        output->settle();
        std::string line;
        switch (editor.edit(line)) {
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

bool terminalCanEdit() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

}  // namespace

void start() {
    std::ios::sync_with_stdio(false);
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const bool utf8 = outputIsTerminal && localeIsUtf8();
    const bool edit = outputIsTerminal && isatty(STDIN_FILENO) == 1 && terminalCanEdit();
    output = new OutputBuffer(utf8, edit);
    std::cout.rdbuf(output);
    if (edit) {
        input = new EditorBuffer(utf8);
        std::cin.rdbuf(input);
    }
}

void finish() {
    std::cout.flush();
    if (output != nullptr) {
        output->settle();
    }
    leaveRaw();
}

void release() {
    leaveRaw();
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
