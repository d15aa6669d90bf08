// Ctrl-C while a command runs, and the pauses it ends.
//
// A command runs from beginCommand() to endCommand(). Where standard input and
// output are terminals, Ctrl-C (SIGINT) while a command runs and no line is
// edited cancels the command: standard output refuses every further byte
// (what was pending is dropped and the stream fails, so that a loop writing a
// long listing stops at its next check), every read sees the end of input,
// and pauses end at once. Such a cancellation is not a failed write. Work
// that installs its own SIGINT handler for its time (the cipher) sees Ctrl-C
// there instead. Where standard input or output is not a terminal, or the
// caller ignored SIGINT, Ctrl-C keeps its effect: with the output in a pipe,
// Ctrl-C ends the pipe's reader too, and a session that went on would answer
// unseen.
// [decision: ctrl-c-cancels-command] [decision: ctrl-c-into-pipe]
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ctrlc {

// Makes Ctrl-C the program's where it cancels commands. Called once at the
// start.
void take();

// Whether Ctrl-C cancels the running command: standard input and output are
// terminals.
bool cancelsCommands();

void beginCommand();

// Ends the command. After a Ctrl-C, what it left pending in standard output is
// dropped, the row that shows "^C" is ended with a line end and standard
// input and output are good again. True when the command was cancelled.
bool endCommand();

// True once Ctrl-C, as a signal or as the editor's key, cancelled the running
// command: its output is refused, its reads see the end of input and its
// pauses end at once.
bool commandCancelled();

// Ctrl-C as the editor's key in a dialogue cancels the running command as the
// signal does; the editor has shown "^C" and ended its row already.
void cancelCommandByKey();

// A shell command that Ctrl-C ended (the shell or its program died by SIGINT,
// or exited with 128 + SIGINT): the program ignored the signal meanwhile, as
// system() does, so the running command is cancelled now, where Ctrl-C
// cancels commands.
void noteShellStatus(int status);

// For the editor's read: true when a SIGINT came, which the editor takes as
// the key Ctrl-C (at the command prompt the signal is then spent; in a
// dialogue the command stays cancelled, its row ended by the editor).
bool takeInterruptForEditor();

// Shows all output, then sleeps milliseconds. With quiet (lines are edited),
// in the foreground, the terminal is quiet meanwhile (no echo, no line
// editing, Ctrl-C and Ctrl-Z keep their signals), so that keys typed during
// the pause reach the editor whole; without it they stay the terminal's.
// False when Ctrl-C cut it short; "^C" is then shown.
bool pause(int milliseconds, bool quiet);

// read(2) of standard input, failing with EINTR at a Ctrl-C. Where Ctrl-C is
// the program's, one that came after the caller's last look at
// commandCancelled() but before the read began waiting ends the wait too.
ssize_t readUnlessInterrupted(char* into, std::size_t size);

// After a read of standard input that a signal cut, without the editor: a
// Ctrl-C at the command prompt (no command runs) made the terminal drop the
// line typed so far and show "^C"; the prompt's row is shown again below.
void showPromptAgainAfterCtrlC();

}  // namespace ctrlc
