// The terminal layer: standard output's buffer with the screen form, raw
// mode and the signals around it, and the bytes in and out that the line
// editor (editing.h) uses.
//
// Raw mode is held only while a line is edited; a signal that ends or stops
// the program gives the terminal its settings back first, and a resize or a
// return from a stop is reported to the editor as a change of the screen.
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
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

#include "utf8.h"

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

void repairByte(Utf8Repair& state, unsigned char byte, std::string& screen) {
    if (state.heldCount > 0) {
        if (utf8::continues(state.held[0], state.heldCount, byte)) {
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

void settleUtf8(Utf8Repair& state, std::string& screen) {
    for (int i = 0; i < state.heldCount; ++i) {
        appendLatin1(state.held[i], screen);
    }
    state.heldCount = 0;
}

namespace {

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
// a gap in it, which looks whole to whoever reads it later.
void writeAll(const char* data, std::size_t size) {
    while (size > 0 && outputFailure == 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0) {
            if (errno == EINTR) {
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
    }
}

void writeAll(const std::string& text) {
    writeAll(text.data(), text.size());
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

    void writePending() {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        if (size == 0) {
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

// Set once by start(): the screen takes UTF-8, and lines are edited.
bool screenIsUtf8 = false;
bool linesEdited = false;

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

// --- Bytes in --------------------------------------------------------------------

// What the signals since the last look ask of the screen: true for a new
// frame (a resize, or back from a stop in the foreground, where raw mode is
// taken again first).
bool screenChangedBySignal() {
    bool changed = false;
    if (resumed) {
        resumed = 0;
        // Continued in the background ("bg"): the terminal belongs to the
        // shell until "fg" continues the program again, so it is neither set
        // nor drawn on now.
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
            return false;
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
        changed = true;
    }
    if (resized) {
        resized = 0;
        changed = true;
    }
    return changed;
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
            got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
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

}  // namespace

void start() {
    keepStandardDescriptorsOpen();
    keepRunningOnBrokenPipe();
    std::ios::sync_with_stdio(false);
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    screenIsUtf8 = outputIsTerminal && localeIsUtf8();
    linesEdited = outputIsTerminal && isatty(STDIN_FILENO) == 1 && terminalCanEdit();
    output = new OutputBuffer(screenIsUtf8, linesEdited);
    std::cout.rdbuf(output);
    if (!linesEdited) {
        std::cin.rdbuf(new PlainInputBuffer);
    }
    // The input buffers flush the output before they wait themselves.
    std::cin.tie(nullptr);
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

int outputError() {
    return outputFailure;
}

bool editsLines() {
    return linesEdited;
}

bool utf8Screen() {
    return screenIsUtf8;
}

void settleOutput() {
    std::cout.flush();
    if (output != nullptr) {
        output->settle();
    }
}

std::string rowOnScreen() {
    return output != nullptr ? output->promptBytesOnScreen() : std::string();
}

void rowEnded() {
    if (output != nullptr) {
        output->newLineShown();
    }
}

void writeBytes(const std::string& bytes) {
    writeAll(bytes);
}

std::size_t screenColumns() {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void takeForEditing() {
    enterRaw();
}

void stopAsTheTerminalWould() {
    raise(SIGTSTP);
}

Arrival readBytes(std::string& into, int timeoutMs) {
    for (;;) {
        if ((resized || resumed) && screenChangedBySignal()) {
            return Arrival::kScreenChanged;
        }
        struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return Arrival::kNothingInTime;
        }
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return Arrival::kEnd;
        }
        into.append(chunk, static_cast<std::size_t>(got));
        return Arrival::kBytes;
    }
}

}  // namespace terminal