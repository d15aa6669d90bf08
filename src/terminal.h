// The terminal layer under the console, set up and ended as one: the
// standard descriptors and SIGPIPE, standard output's buffer
// (outputbuffer.h) with the screen form (screenform.h) where the screen takes
// UTF-8, the line editor's terminal (termmodes.h) where lines are edited, and
// Ctrl-C (ctrlc.h) where it cancels commands. Only the console and the editor
// use the layer; everything else keeps talking to std::cin and std::cout.
//
// Nothing here changes a byte read or written when standard input or output
// is a pipe or a file: the screen form needs a terminal in a UTF-8 locale, the
// editor a terminal on both sides and a TERM other than "dumb".
// [decision: locale-and-term]
#pragma once

#include "inputbuffer.h"

namespace terminal {

// Gives a missing standard descriptor /dev/null and takes SIGPIPE as a
// failed write; unsynchronises the standard streams from C stdio and gives
// standard output its buffer; then, as the environment allows, the screen
// form, the line editor and Ctrl-C. Called once, before any input or output.
void start();

// Ends a command that Ctrl-C cut short, writes out everything pending, held
// bytes included, gives the title back and leaves the terminal's settings as
// they were found. Called at the end of the run.
void finish();

// The buffer that start() gave standard input, or nullptr where lines are
// edited: standard input is then the console's to set up.
inputbuffer::InputBuffer* plainInput();

// Whether lines are edited: both ends are terminals and TERM is set and not
// "dumb".
bool editsLines();

// Whether the screen takes UTF-8: standard output is a terminal and the
// locale's character set says so.
bool utf8Screen();

}  // namespace terminal
