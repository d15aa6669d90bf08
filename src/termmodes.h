// The terminal's modes and the signals around them.
//
// Raw mode is held only while a line is edited, quiet mode (no echo, no line
// editing, the signal keys kept) only through a pause. While the terminal is
// held, a signal that ends or stops the program gives the terminal its
// settings back first, a stop takes them again on waking, and a resize or a
// return from a stop is reported to the editor as a change of the screen. A
// signal that the caller ignored (as nohup and trap '' do) stays ignored. In
// the background the settings wait for the foreground: setting them there
// would stop the program.
//
// Sequences written: the window's title, ESC [ 22 ; 0 t (push the old one),
// ESC ] 0 ; title BEL, and ESC [ 23 ; 0 t (pop it) at the end, while stopped
// and when a signal ends the program; bracketed paste, ESC [ ? 2004 h while
// the terminal has the program's settings and ESC [ ? 2004 l when they go
// back.
// [decision: raw-while-editing] [decision: settings-back-on-signal] [decision: ignored-signals]
// [decision: background-editor]
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

#include "editing.h"

namespace termmodes {

// --- Modes ------------------------------------------------------------------

// Takes raw mode and the signals that must give it back.
void enterRaw();

// Quiet mode for a pause: keys typed meanwhile are neither echoed nor edited
// by the terminal, and wait whole for the editor; Ctrl-C and Ctrl-Z keep
// their signals. For where the editor reads the next line: without it the
// terminal's own line editing must see the keys, or they would stand unseen
// at the start of the next line, past the reach of Backspace. Only in the
// foreground, where the settings are the program's to change. False when the
// terminal was not taken.
bool enterQuiet();

// Gives the terminal back its own settings and the signals their handlers,
// if raw or quiet mode holds it.
void leave();

// The held mode's settings again, in the foreground only (false elsewhere).
bool takeSettings();

// True once, after the program was continued from a stop while the terminal
// was held: the caller takes the settings again.
bool takeResumed();

// Installs handler for signal, without SA_RESTART: a wait or a write ends at
// the signal, and its caller looks at what the signal said.
void installHandler(int signal, void (*handler)(int));

// --- The editor's port ------------------------------------------------------

// The editor's port on the terminal: bytes written past standard output's
// buffer, the window's width (80 when the terminal does not say), raw mode,
// Ctrl-Z as a stop, and the bytes read with the resizes and stops meanwhile.
editing::Port& editorPort();

// --- The title ----------------------------------------------------------------

// Whether TERM is set and not "dumb": the terminal takes the editor's and the
// title's sequences.
bool understandsSequences();

// At a terminal that understands sequences, sets the window's title after
// pushing the old one on the terminal's title stack. Elsewhere nothing.
void showTitle(const std::string& title);

// Pops the title that showTitle pushed, where it did, and puts back the
// dispositions that showTitle took for the run (SIGTERM, SIGHUP, SIGQUIT,
// SIGTSTP and SIGCONT, whose handlers give the title back while the program
// is stopped or when it ends; "Zentrocalc" comes again on waking in the
// foreground). A program started in the background sets no title until it
// is woken in the foreground.
void giveTitleBack();

// --- Quiet while working -----------------------------------------------------

// Holds the terminal quiet while it lives, as a pause does, where lines are
// edited and the program is in the foreground: keys typed during long work
// (the cipher's, the opener's wait) are neither echoed nor edited by the
// terminal and reach the editor whole. SIGTERM, SIGHUP and SIGQUIT give the
// settings back before the program ends, a stop before it stops.
class QuietWhileWorking {
public:
    QuietWhileWorking();
    ~QuietWhileWorking();
    QuietWhileWorking(const QuietWhileWorking&) = delete;
    QuietWhileWorking& operator=(const QuietWhileWorking&) = delete;

    // True when the terminal was made quiet: then it echoes no key, and the
    // "^C" of a cancel is for the program to show.
    bool quiet() const {
        return quiet_;
    }

private:
    bool quiet_;
};

// --- Stop signals around a child --------------------------------------------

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

}  // namespace termmodes
