// The terminal's modes and the signals around them: raw mode for the editor,
// quiet mode for a pause, the handlers that give the terminal back, the
// editor's port, the window's title and the stop signals held around a child.
#include "termmodes.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ctrlc.h"
#include "inputbuffer.h"
#include "outputbuffer.h"
#include "screenform.h"
#include "terminal.h"

namespace termmodes {

namespace {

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
// a stop gives them back and takes them again on waking. SIGINT keeps the
// program's own handler all the time (ctrlc.h): the editor reads Ctrl-C as a
// key, and a SIGINT while a line is edited (from outside, or a Ctrl-C that
// the terminal turned into one just before raw mode or just after it) is
// taken as Ctrl-C, so that no moment between two lines leaves its default
// action in place.
const int kOwnSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[sizeof(kOwnSignals) / sizeof(kOwnSignals[0])];

// Only async-signal-safe calls: handlers come here.
void writeRaw(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, bytes, size);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

// The window's title: the sequence that sets it, and whether it is shown now
// (the old one pushed on the terminal's title stack). It goes back while the
// program is stopped and when a signal ends it, and comes again on waking in
// the foreground.
char titleSequence[256];
std::size_t titleSequenceSize = 0;
volatile sig_atomic_t titleShown = 0;

void popTitle() {
    if (titleShown) {
        static const char kPop[] = "\x1b[23;0t";
        writeRaw(kPop, sizeof kPop - 1);
        titleShown = 0;
    }
}

void pushTitle() {
    if (!titleShown && titleSequenceSize > 0) {
        writeRaw(titleSequence, titleSequenceSize);
        titleShown = 1;
    }
}

// Bracketed paste (ESC [ ? 2004 h) is on exactly while the terminal has the
// program's settings, so that what is pasted meanwhile comes between
// ESC [ 200 ~ and ESC [ 201 ~ and the editor takes it as text; every way the
// settings go back (the end of a line or a pause, a shell command, a stop,
// a signal that ends the program, the end of the run) switches it off.
void bracketedPaste(bool on) {
    static const char kOn[] = "\x1b[?2004h";
    static const char kOff[] = "\x1b[?2004l";
    writeRaw(on ? kOn : kOff, sizeof kOn - 1);
}

// Only when the terminal has the program's settings: after a stop gave them
// back, and in the background, where setting the terminal would stop the
// program (SIGTTOU), they are the terminal's own already.
void restoreSettings() {
    if (settingsTaken) {
        const int savedErrno = errno;
        bracketedPaste(false);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        settingsTaken = 0;
        errno = savedErrno;
    }
}

bool inForeground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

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
    bracketedPaste(true);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

namespace {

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
    popTitle();
    restoreSettings();
    raiseWithDefault(signal);
}

}  // namespace

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the editor's wait returns, and it redraws or re-enters
    // raw mode as the flags say; a pause or a write ends at Ctrl-C.
    sigaction(signal, &action, nullptr);
}

namespace {

void onStop(int signal) {
    const int savedErrno = errno;
    popTitle();
    restoreSettings();
    raiseWithDefault(signal);
    // Running again: the editor or the pause takes the terminal back; the
    // title comes again in the foreground.
    installHandler(SIGTSTP, onStop);
    resumed = 1;
    if (inForeground()) {
        pushTitle();
    }
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    resumed = 1;
    if (inForeground()) {
        pushTitle();
    }
    errno = savedErrno;
}

// For the whole run once the title is shown: a stop takes it back and a
// signal that ends the program does, as raw mode's handlers do; the
// dispositions found are put back at the end. Ignored signals stay ignored.
const int kTitleSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
struct sigaction beforeTitle[sizeof(kTitleSignals) / sizeof(kTitleSignals[0])];
bool titleSignalsTaken = false;

void takeTitleSignals() {
    for (std::size_t i = 0; i < sizeof(kTitleSignals) / sizeof(kTitleSignals[0]); ++i) {
        sigaction(kTitleSignals[i], nullptr, &beforeTitle[i]);
        if (beforeTitle[i].sa_handler != SIG_IGN) {
            const int signal = kTitleSignals[i];
            installHandler(signal, signal == SIGTSTP   ? onStop
                                   : signal == SIGCONT ? onContinue
                                                       : onEndingSignal);
        }
    }
    titleSignalsTaken = true;
}

void leaveTitleSignals() {
    if (!titleSignalsTaken) {
        return;
    }
    for (std::size_t i = 0; i < sizeof(kTitleSignals) / sizeof(kTitleSignals[0]); ++i) {
        sigaction(kTitleSignals[i], &beforeTitle[i], nullptr);
    }
    titleSignalsTaken = false;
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

}  // namespace

void enterRaw() {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    rawSettings.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    // A wake from a stop before this line began (the title's handlers see
    // every one) was drawn over by the output since: the line starts afresh.
    resumed = 0;
    holdTerminal(true);
}

void leave() {
    if (!rawMode) {
        return;
    }
    restoreSettings();
    rawMode = 0;
    for (std::size_t i = 0; i < sizeof(kOwnSignals) / sizeof(kOwnSignals[0]); ++i) {
        sigaction(kOwnSignals[i], &previousActions[i], nullptr);
    }
}

bool enterQuiet() {
    if (!inForeground() || tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return false;
    }
    rawSettings = savedSettings;
    rawSettings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    holdTerminal(false);
    return true;
}

namespace {

// What the signals since the last look ask of the screen: a new frame after a
// resize, the whole prompt afresh back from a stop in the foreground (where
// raw mode is taken again first).
enum class ScreenChange { kNone, kResized, kResumed };

ScreenChange screenChangedBySignal() {
    ScreenChange changed = ScreenChange::kNone;
    if (resumed) {
        resumed = 0;
        // Continued in the background ("bg"): the terminal belongs to the
        // shell until "fg" continues the program again, so it is neither set
        // nor drawn on now.
        if (!takeSettings()) {
            return ScreenChange::kNone;
        }
        pushTitle();
        changed = ScreenChange::kResumed;
    }
    if (resized) {
        resized = 0;
        if (changed == ScreenChange::kNone) {
            changed = ScreenChange::kResized;
        }
    }
    return changed;
}

}  // namespace

bool takeResumed() {
    if (!resumed) {
        return false;
    }
    resumed = 0;
    return true;
}

namespace {

std::size_t screenColumns() {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

editing::Arrival readBytes(std::string& into, int timeoutMs) {
    for (;;) {
        if (resized || resumed) {
            const ScreenChange change = screenChangedBySignal();
            if (change != ScreenChange::kNone) {
                return change == ScreenChange::kResumed ? editing::Arrival::kResumed
                                                        : editing::Arrival::kScreenChanged;
            }
        }
        if (ctrlc::takeInterruptForEditor()) {
            return editing::Arrival::kInterrupted;
        }
        struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return editing::Arrival::kNothingInTime;
        }
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A terminal made non-blocking by whoever shares it may have nothing
        // after all: the wait goes on.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (got <= 0) {
            inputbuffer::noteReadError(got < 0 ? errno : 0);
            return editing::Arrival::kEnd;
        }
        into.append(chunk, static_cast<std::size_t>(got));
        return editing::Arrival::kBytes;
    }
}

class TerminalPort : public editing::Port {
public:
    editing::Arrival read(std::string& into, int timeoutMs) override {
        return readBytes(into, timeoutMs);
    }
    void write(const std::string& bytes) override {
        outputbuffer::writeNow(bytes);
    }
    std::size_t columns() override {
        return screenColumns();
    }
    void takeRaw() override {
        enterRaw();
    }
    void giveBack() override {
        leave();
    }
    void stop() override {
        raise(SIGTSTP);
    }
    std::string screenForm(const std::string& text) override {
        if (!terminal::utf8Screen()) {
            return text;
        }
        std::string screen;
        screenform::appendScreenForm(text.data(), text.size(), screen);
        return screen;
    }
};

}  // namespace

editing::Port& editorPort() {
    static TerminalPort port;
    return port;
}

bool understandsSequences() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

void showTitle(const std::string& title) {
    const std::string sequence = "\x1b[22;0t\x1b]0;" + title + "\x07";
    if (isatty(STDOUT_FILENO) != 1 || !understandsSequences() ||
        sequence.size() > sizeof titleSequence) {
        return;
    }
    std::memcpy(titleSequence, sequence.data(), sequence.size());
    titleSequenceSize = sequence.size();
    takeTitleSignals();
    // Started in the background, the program leaves the shell's window
    // alone: the title comes when "fg" wakes it.
    if (inForeground()) {
        std::cout.flush();
        pushTitle();
    }
}

void giveTitleBack() {
    popTitle();
    leaveTitleSignals();
}

QuietWhileWorking::QuietWhileWorking()
    : quiet_(!rawMode && terminal::editsLines() && enterQuiet()) {}

QuietWhileWorking::~QuietWhileWorking() {
    if (quiet_) {
        leave();
    }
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

}  // namespace termmodes
