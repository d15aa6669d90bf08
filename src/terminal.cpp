// The terminal layer: standard output's buffer with the screen form, raw
// mode and the signals around it, and the bytes in and out that the line
// editor (editing.h) uses.
//
// It also owns the terminal's side of a command: Ctrl-C while a command runs
// cancels it, each pause holds the terminal quiet (no echo, no line editing)
// so that typed keys wait whole for the editor, stop signals are held around
// the start of a child, and the window's title is set and given back
// (ESC [ 22 ; 0 t, ESC ] 0 ; title BEL, ESC [ 23 ; 0 t).
//
// Raw mode is held only while a line is edited; a signal that ends or stops
// the program gives the terminal its settings back first, and a resize or a
// return from a stop is reported to the editor as a change of the screen.
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <vector>

#include "charset.h"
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
    OutputBuffer(bool screenForm, bool keepPrompt, bool toFile)
        : screenForm_(screenForm),
          keepPrompt_(keepPrompt),
          toFile_(toFile),
          // Not filled first: the pages of a large buffer are touched only
          // as output fills them.
          buffer_(new char[bufferSize()]) {
        resetArea();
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
    // A cancelled command's output is refused, and so is everything after a
    // write that failed (it could never arrive): the stream fails, and a loop
    // that writes a long listing stops at its next check instead of making
    // bytes for nobody.
    int_type overflow(int_type ch) override {
        writePending();
        if (refusing() || outputFailure != 0) {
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
        if (refusing() || outputFailure != 0) {
            dropPending();
            return 0;
        }
        // A piece that fits, as a prompt does, is one copy; the general
        // loop fills and writes the buffer as often as a longer one needs.
        if (size > 0 && size <= epptr() - pptr()) {
            std::memcpy(pptr(), data, static_cast<std::size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        return std::streambuf::xsputn(data, size);
    }

private:
    // Into a file, every full buffer ends at a multiple of kFileUnit in the
    // file: the page cache then takes the writes in large pieces, which
    // costs about two thirds of what the same bytes cost in pieces of 64 KiB
    // at the uneven offsets a prompt's flush leaves.
    static constexpr std::size_t kScreenSize = std::size_t{64} << 10;
    static constexpr std::size_t kFileUnit = std::size_t{256} << 10;

    std::size_t bufferSize() const {
        return toFile_ ? kFileUnit : kScreenSize;
    }

    // The put area: the whole buffer, or into a file the part that ends at
    // the next multiple of kFileUnit (after a flush at an uneven offset, one
    // short write puts the next ones back on the boundaries).
    void resetArea() {
        std::size_t size = kScreenSize;
        if (toFile_) {
            const off_t offset = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            size = kFileUnit - (offset > 0 ? static_cast<std::size_t>(offset) % kFileUnit : 0);
        }
        setp(buffer_.get(), buffer_.get() + size);
    }

    // The start of a character held for its rest goes too: its rest was
    // dropped, and written alone it would come after the "^C" as Latin-1
    // letters and C1 controls.
    void dropPending() {
        resetArea();
        repair_.heldCount = 0;
    }

    // What a cancelled command left in the buffer is dropped, never written,
    // and so is a character begun by the last piece written, even when
    // nothing is pending: the settling at the end of the command comes here.
    void writePending() {
        if (refusing()) {
            dropPending();
            return;
        }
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
        resetArea();
    }

    bool screenForm_;
    bool keepPrompt_;
    bool toFile_;
    std::unique_ptr<char[]> buffer_;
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

// --- Raw mode, quiet mode and signals ---------------------------------------------

// The settings the terminal had, and those the program holds it in: raw
// while a line is edited, quiet (no echo, no line editing, the signal keys
// kept) through a pause.
struct termios savedSettings;
struct termios rawSettings;
volatile sig_atomic_t rawMode = 0;        // the terminal is held: signals taken over
volatile sig_atomic_t settingsTaken = 0;  // the terminal has rawSettings now
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

// The signals taken over while the terminal is held: those that end the
// program get the terminal's settings back before the default action runs;
// a stop gives them back and takes them again on waking. SIGINT comes only
// from outside while a line is edited, since the editor reads Ctrl-C as a
// key; in a pause it is Ctrl-C, which cancels the command.
const int kOwnSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[sizeof(kOwnSignals) / sizeof(kOwnSignals[0])];

// Only when the terminal has the program's settings: after a stop gave them
// back, and in the background, where setting the terminal would stop the
// program (SIGTTOU), they are the terminal's own already.
void restoreSettings() {
    if (settingsTaken) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        settingsTaken = 0;
    }
}

bool inForeground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// The program's settings again, in the foreground only: in the background the
// terminal is the shell's until "fg" continues the program. The signals that
// give the settings back wait meanwhile, so that the flag always tells what
// the terminal has.
bool takeSettings() {
    if (!inForeground()) {
        return false;
    }
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    for (int signal : kOwnSignals) {
        sigaddset(&held, signal);
    }
    sigprocmask(SIG_BLOCK, &held, &previous);
    tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
    settingsTaken = 1;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return true;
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
    restoreSettings();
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
    restoreSettings();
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
// it back; in the background the settings wait for the foreground, which a
// continue reports. A signal that the caller ignored (as nohup and trap ''
// do) stays ignored.
void holdTerminal(bool editing) {
    for (std::size_t i = 0; i < sizeof(kOwnSignals) / sizeof(kOwnSignals[0]); ++i) {
        sigaction(kOwnSignals[i], nullptr, &previousActions[i]);
        const Handler handler = heldHandler(kOwnSignals[i], editing);
        if (handler != nullptr && previousActions[i].sa_handler != SIG_IGN) {
            installHandler(kOwnSignals[i], handler);
        }
    }
    rawMode = 1;
    takeSettings();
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

// Quiet mode for a pause: keys typed meanwhile are neither echoed nor edited
// by the terminal, and wait whole for the editor; Ctrl-C and Ctrl-Z keep
// their signals. Only where the editor reads the next line: without it the
// terminal's own line editing must see the keys, or they would stand
// unseen at the start of the next line, past the reach of Backspace. Only
// in the foreground, where the settings are the program's to change. False
// when the terminal was not taken.
bool enterQuiet() {
    if (!linesEdited || !inForeground() || tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return false;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    holdTerminal(false);
    return true;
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
        if (!takeSettings()) {
            return false;
        }
        changed = true;
    }
    if (resized) {
        resized = 0;
        changed = true;
    }
    return changed;
}

// Ctrl-C at the command prompt without the editor: the terminal dropped the
// line typed so far and showed "^C"; the prompt's row is shown again below.
void promptAgain() {
    interrupted = 0;
    showOnTerminal("\n" + output->promptBytesOnScreen());
}

bool isRegularFile(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Set once Ctrl-C is the program's own (takeCtrlC).
bool ctrlCTaken = false;

// read(2) of standard input, failing with EINTR at a Ctrl-C. Where Ctrl-C is
// the program's, one that came after the caller's last look at the flag but
// before the read began waiting ends the wait too: SIGINT is held from the
// look here to the wait for input, which lets it in and waits at once.
ssize_t readUnlessInterrupted(char* into, std::size_t size) {
    if (!ctrlCTaken) {
        return ::read(STDIN_FILENO, into, size);
    }
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_BLOCK, &held, &previous);
    int ready = -1;
    int waitError = EINTR;
    if (!interrupted) {
        struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
        ready = ppoll(&wait, 1, nullptr, &previous);
        waitError = errno;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (ready < 0 && waitError == EINTR) {
        errno = EINTR;
        return -1;
    }
    // Input is there, or the wait failed otherwise: the read tells which.
    return ::read(STDIN_FILENO, into, size);
}

// Standard input when no line is edited. Output is flushed right before the
// program may wait for input, that is before each read of the descriptor
// that is not a regular file's, and not before each read of the stream: a
// thousand answers already waiting
// in a pipe then cost no write each, and a person still sees every prompt
// before the program waits. Read errors other than an interruption end the
// input, as they end a stream.
class PlainInputBuffer : public InputBuffer {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        // The prompts go out before a read that may wait for their answer;
        // a file's read never waits, and its flushes would only cut the
        // output into more and smaller writes.
        if (!inputIsFile_) {
            std::cout.flush();
        }
        ssize_t got = 0;
        int error = 0;
        do {
            if (refusing()) {
                return traits_type::eof();
            }
            got = readUnlessInterrupted(buffer_, sizeof buffer_);
            // Kept before showing the prompt again, whose calls set errno.
            error = got < 0 ? errno : 0;
            if (error == EINTR && interrupted && !commandRunning) {
                promptAgain();
            }
        } while (error == EINTR);
        if (got <= 0) {
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    bool inputIsFile_ = isRegularFile(STDIN_FILENO);
    char buffer_[64 * 1024];
};

// Never destroyed, as standard input outlives every other object.
PlainInputBuffer* plainInputBuffer = nullptr;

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
    return charset::ofUserLocale() == charset::Charset::kUtf8;
}

bool ctrlCCancelsCommands() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

namespace {

bool terminalCanEdit() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

// Ctrl-C cancels the running command where standard input and output are
// terminals; elsewhere, and where the caller ignored it, SIGINT keeps its
// effect.
void takeCtrlC() {
    struct sigaction current;
    if (ctrlCCancelsCommands() && sigaction(SIGINT, nullptr, &current) == 0 &&
        current.sa_handler != SIG_IGN) {
        installHandler(SIGINT, onInterrupt);
        ctrlCTaken = true;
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
    screenIsUtf8 = outputIsTerminal && localeIsUtf8();
    linesEdited = outputIsTerminal && inputIsTerminal && terminalCanEdit();
    // The prompt is kept wherever Ctrl-C may have to show it again.
    output = new OutputBuffer(screenIsUtf8, linesEdited || inputIsTerminal,
                              isRegularFile(STDOUT_FILENO));
    std::cout.rdbuf(output);
    if (!linesEdited) {
        plainInputBuffer = new PlainInputBuffer;
        std::cin.rdbuf(plainInputBuffer);
    }
    // The input buffers flush the output before they wait themselves.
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
    return refusing();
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
            if (quiet) {
                takeSettings();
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

InputBuffer* plainInput() {
    return plainInputBuffer;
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