// Standard output's buffer. A line end does not write: the buffer goes out
// when it is full or flushed, so that a long listing takes few system calls.
// At a terminal it is 64 KiB; into a regular file it is 256 KiB, and every
// full buffer ends at a multiple of 256 KiB of the file. At a terminal in a
// UTF-8 locale every piece passes the screen form (screenform.h) first; where
// the editor or Ctrl-C may have to draw the prompt again, the text written
// since the last newline is kept.
//
// A cancelled command's output is refused (ctrlc.h), and so is everything
// after a write that failed, which could never arrive: the stream fails, and
// a loop that writes a long listing stops at its next check. A reader that
// went away does not end the program (terminal.h takes SIGPIPE as a failed
// write).
// [decision: flush-when-waited-for] [decision: failed-output-status-1]
#pragma once

#include <string>

namespace outputbuffer {

// Gives std::cout the buffer; screenForm and keepPrompt as above. Called
// once, before any output.
void install(bool screenForm, bool keepPrompt);

// Writes bytes at once, past the buffer, across partial writes and
// interruptions; after a failed write nothing more is written. A write cut
// by a Ctrl-C that cancels the command is left unfinished, and is no failure.
void writeNow(const std::string& bytes);

// writeNow, only where standard output is a terminal: what only a person
// there needs (the marks of Ctrl-C), never written into a pipe or a file.
void showOnTerminal(const std::string& text);

// True when standard output is a terminal.
bool atTerminal();

// Writes out what the buffer holds; after a Ctrl-C that cancelled the
// command, drops it instead.
void sync();

// Writes out everything the buffer holds, the start of a character held for
// its rest included: what comes next past the buffer lands after it.
void settle();

// The screen form of what was written since the last line end: the prompt
// that the line is typed after.
std::string rowOnScreen();

// The editor ended the row itself, with its line's newline.
void rowEnded();

// Standard output was missing at the start: that counts as a failed write.
void markMissing();

// The error number (errno) of the first write of standard output that
// failed, 0 when none has.
int failure();

}  // namespace outputbuffer
