// The terminal layer under the console: the buffered standard output, the
// UTF-8 screen form of the program's Latin-1 texts, raw mode and signal
// handling, and the bytes in and out that the line editor (editing.h) draws
// and reads with. Only the console and the editor use it; everything else
// keeps talking to std::cin and std::cout.
//
// Nothing here changes a byte read or written when standard input or output
// is a pipe or a file: the screen form needs a terminal in a UTF-8 locale, the
// editor a terminal on both sides and a TERM other than "dumb".
#pragma once

#include <signal.h>

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace terminal {

// --- Screen form of the output ---------------------------------------------

// Where a stream of bytes stands between two pieces: the start of a UTF-8
// sequence that the next piece may complete.
struct Utf8Repair {
    unsigned char held[4] = {0, 0, 0, 0};
    int heldCount = 0;
    int needed = 0;
};

// Appends to screen the UTF-8 form of size bytes: valid UTF-8 sequences as
// they are, every other byte as the Latin-1 character it stands for. A
// sequence that the bytes leave unfinished is held in state for the next call.
void repairUtf8(Utf8Repair& state, const char* bytes, std::size_t size, std::string& screen);

// Appends the held bytes, if any, as Latin-1 characters: nothing will finish
// them.
void settleUtf8(Utf8Repair& state, std::string& screen);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8, installed
// or not (charset.h). Leaves the program in the "C" locale, as it runs.
bool localeIsUtf8();

// --- Life cycle --------------------------------------------------------------

// Gives a missing standard descriptor /dev/null and takes SIGPIPE as a
// failed write; unsynchronises the standard streams from C stdio and gives
// standard output a 64 KiB buffer of its own; then, as the environment
// allows, the screen form and the line editor. Called once, before any input
// or output.
void start();

// Writes out everything pending, held bytes included, and leaves the
// terminal's settings as they were found. Called at the end of the run.
void finish();

// The error number (errno) of the first write of standard output that
// failed, 0 when none has. A missing standard output counts as one (EBADF).
// From the failed write on nothing more is written and standard output
// refuses every byte, so that a long writing stops at its next check; a
// reader that went away does not end the program.
int outputError();

// Gives the terminal back its own settings, if the editor holds it; the
// editor takes it again for the next line it edits. Called before a shell
// command.
void release();

// At a terminal whose TERM is set and not "dumb", sets the window's title
// with the terminal's own sequence (OSC 0), after pushing the old one on the
// terminal's title stack (CSI 22;0 t), which finish() pops (CSI 23;0 t) where
// the terminal keeps one. Elsewhere nothing.
void showTitle(const std::string& title);

// --- Commands, pauses and Ctrl-C ---------------------------------------------
//
// A command runs from beginCommand() to endCommand(). Where standard input and
// output are terminals, Ctrl-C (SIGINT) while a command runs and no line is edited
// cancels the command: standard output refuses every further byte (what was
// pending is dropped and the stream fails, so that a loop writing a long
// listing stops at its next check), every read sees the end of input, and
// pauses end at once. Such a cancellation is not a failed write. Work that
// installs its own SIGINT handler for its time (the cipher) sees Ctrl-C
// there instead. Where standard input or output is not a terminal, or the
// caller ignored SIGINT, Ctrl-C keeps its effect: with the output in a pipe,
// Ctrl-C ends the pipe's reader too, and a session that went on would
// answer unseen.

// Whether Ctrl-C cancels the running command: standard input and output are
// terminals.
bool ctrlCCancelsCommands();

void beginCommand();

// Ends the command. After a Ctrl-C, the row that shows "^C" is ended with a
// line end and standard input and output are good again. True when the
// command was cancelled.
bool endCommand();

// True once Ctrl-C, as a signal, cancelled the running command (the console
// adds the editor's Ctrl-C, a key in one of its dialogues).
bool commandCancelled();

// Shows all output, then sleeps milliseconds. Where lines are edited, in the
// foreground, the terminal is quiet meanwhile (no echo, no line editing,
// Ctrl-C and Ctrl-Z keep their signals), so that keys typed during the pause
// reach the editor whole; without the editor they stay the terminal's. False
// when Ctrl-C cut it short; "^C" is then shown.
bool pause(int milliseconds);

// Holds SIGTSTP, SIGTTIN and SIGTTOU back while it lives, for a shell
// command: they are blocked in the program, which keeps one that comes
// meanwhile, and ignored in the child, whose shell clears its mask. A stop
// then lands after the command, never while the child is being started,
// where the program would wait for good for a child stopped before its
// shell could run. Dispositions and mask are put back at the end.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    static constexpr std::size_t kStopCount = 3;
    sigset_t previousMask_;
    struct sigaction previousActions_[kStopCount];
};

// --- Web pages -----------------------------------------------------------------

bool outputIsTerminal();

// Starts the program name, found on the search path, with the one argument
// address, detached from the terminal: in a session of its own with its
// standard streams on /dev/null, so that no browser it starts can take the
// terminal over. True when it ended with status 0 within three seconds, or
// still runs then or when Ctrl-C cancelled the command meanwhile (it is then
// left to run); false when it is not on the path, cannot start or failed.
bool startOpener(const char* name, const std::string& address);

// --- Standard input's buffer ---------------------------------------------------

// A buffer of standard input whose bytes already read from their source can
// be scanned in place, so that an answer whole in it is taken without the
// stream's read; start() gives standard input one where no line is edited,
// the console its own where lines are edited.
class InputBuffer : public std::streambuf {
public:
    // The bytes read from the source and not yet taken: looking never waits.
    std::string_view held() const {
        return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
    }

    // Takes the first count of the held bytes; count is at most held().size().
    void take(std::size_t count) {
        setg(eback(), gptr() + count, egptr());
    }
};

// The buffer that start() gave standard input, or nullptr where lines are
// edited.
InputBuffer* plainInput();

// --- Bytes in and out for the line editor -------------------------------------

// Whether lines are edited: both ends are terminals and TERM is set and not
// "dumb". Standard input is then the console's to set up; otherwise start()
// gives it a plain buffer.
bool editsLines();

// Whether the screen takes UTF-8: the locale's character set says so.
bool utf8Screen();

// Writes out everything standard output holds, an unfinished sequence
// included, so that what the editor draws lands after it.
void settleOutput();

// The screen form of what was written since the last line end: the prompt
// that the line is typed after.
std::string rowOnScreen();

// The editor ended the row itself, with its line's newline.
void rowEnded();

// Writes bytes to the terminal at once, past standard output's buffer.
void writeBytes(const std::string& bytes);

// The window's width; 80 when the terminal does not say.
std::size_t screenColumns();

// Takes raw mode and the signals that must give it back; release() ends it.
void takeForEditing();

// Ctrl-Z in raw mode: stops the program as the terminal would, the settings
// given back first; returns once it runs again.
void stopAsTheTerminalWould();

enum class Arrival {
    kBytes,          // some bytes were added
    kNothingInTime,  // the wait ran out
    kEnd,            // the terminal's input has ended
    kScreenChanged,  // a resize, or back from a stop: draw the line again
};

// Adds to into what the terminal sends, waiting at most timeoutMs (-1: as
// long as it takes).
Arrival readBytes(std::string& into, int timeoutMs);

}  // namespace terminal
