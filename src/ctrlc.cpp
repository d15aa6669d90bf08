// Ctrl-C's flag, the command it cancels, the pauses and the read guard.
#include "ctrlc.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "outputbuffer.h"
#include "termmodes.h"

namespace ctrlc {

namespace {

// Set by SIGINT's handler, which is installed only when standard input is a
// terminal; cleared when the command ends.
volatile sig_atomic_t interrupted = 0;
// From the read of a command line to the end of its command.
bool commandRunning = false;
// Set once Ctrl-C is the program's own (take).
bool ctrlCTaken = false;
// The cancel came as the editor's key, whose row is ended already.
bool cancelRowEnded = false;

void onInterrupt(int) {
    interrupted = 1;
}

// The end of a command cut short by Ctrl-C: what it left pending is dropped
// and the row that shows "^C" is ended. True when it was cut short.
bool settleCancelledCommand() {
    const bool cut = commandCancelled();
    if (cut) {
        outputbuffer::sync();  // drops, since the command is cancelled
    }
    interrupted = 0;
    commandRunning = false;
    if (cut && !cancelRowEnded) {
        outputbuffer::showOnTerminal("\n");
    }
    cancelRowEnded = false;
    return cut;
}

}  // namespace

bool cancelsCommands() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// Where the caller ignored SIGINT, it keeps its effect.
void take() {
    struct sigaction current;
    if (cancelsCommands() && sigaction(SIGINT, nullptr, &current) == 0 &&
        current.sa_handler != SIG_IGN) {
        termmodes::installHandler(SIGINT, onInterrupt);
        ctrlCTaken = true;
    }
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
    return interrupted != 0 && commandRunning;
}

void cancelCommandByKey() {
    if (commandRunning) {
        interrupted = 1;
        cancelRowEnded = true;
    }
}

void noteShellStatus(int status) {
    const bool byCtrlC =
        status != -1 && ((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                         (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT));
    if (byCtrlC && ctrlCTaken && commandRunning) {
        interrupted = 1;
    }
}

bool takeInterruptForEditor() {
    if (!interrupted) {
        return false;
    }
    if (!commandRunning) {
        interrupted = 0;  // at the command prompt it only drops the line
    } else {
        cancelRowEnded = true;  // the editor ends the row with "^C"
    }
    return true;
}

bool pause(int milliseconds, bool quiet) {
    if (commandCancelled()) {
        return false;
    }
    // Quiet before the output shows, so that no key typed in answer to it
    // meets the terminal's own echo.
    quiet = quiet && termmodes::enterQuiet();
    std::cout.flush();
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += milliseconds / 1000;
    end.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec += 1;
        end.tv_nsec -= 1000000000L;
    }
    while (!commandCancelled()) {
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) != EINTR) {
            break;
        }
        // Back from a stop: quiet again, once the terminal is ours.
        if (termmodes::takeResumed() && quiet) {
            termmodes::takeSettings();
        }
    }
    if (quiet) {
        termmodes::leave();
    }
    if (!commandCancelled()) {
        return true;
    }
    if (quiet) {
        // Without echo the terminal showed nothing of the key.
        outputbuffer::showOnTerminal("^C");
    }
    return false;
}

// SIGINT is held from the look at the flag here to the wait for input, which
// lets it in and waits at once.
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

void showPromptAgainAfterCtrlC() {
    if (interrupted && !commandRunning) {
        interrupted = 0;
        outputbuffer::showOnTerminal("\n" + outputbuffer::rowOnScreen());
    }
}

}  // namespace ctrlc
