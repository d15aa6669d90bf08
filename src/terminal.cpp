// The terminal layer's start and end: the standard descriptors, SIGPIPE, and
// which of its parts run where.
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "ctrlc.h"
#include "outputbuffer.h"
#include "screenform.h"
#include "termmodes.h"

namespace terminal {

namespace {

// Set once by start(): the screen takes UTF-8, and lines are edited.
bool screenIsUtf8 = false;
bool linesEdited = false;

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
            outputbuffer::markMissing();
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
        termmodes::installHandler(SIGPIPE, onBrokenPipe);
    }
}

}  // namespace

void start() {
    keepStandardDescriptorsOpen();
    keepRunningOnBrokenPipe();
    std::ios::sync_with_stdio(false);
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    screenIsUtf8 = outputIsTerminal && screenform::localeIsUtf8();
    linesEdited = outputIsTerminal && inputIsTerminal && termmodes::understandsSequences();
    // The prompt is kept wherever Ctrl-C may have to show it again.
    outputbuffer::install(screenIsUtf8, linesEdited || inputIsTerminal);
    if (!linesEdited) {
        std::cin.rdbuf(&inputbuffer::plain());
    }
    // The input buffers flush the output before they wait themselves.
    std::cin.tie(nullptr);
    ctrlc::take();
}

void finish() {
    ctrlc::endCommand();
    outputbuffer::settle();
    termmodes::giveTitleBack();
    termmodes::leave();
}

inputbuffer::InputBuffer* plainInput() {
    return linesEdited ? nullptr : &inputbuffer::plain();
}

bool editsLines() {
    return linesEdited;
}

bool utf8Screen() {
    return screenIsUtf8;
}

}  // namespace terminal
