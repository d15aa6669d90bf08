// Child processes: the shell commands, the opener and its search path, the
// site pages.
#include "launch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "console.h"
#include "ctrlc.h"
#include "termmodes.h"

namespace launch {

namespace {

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

// The program must work the same where the shell, the terminal or the web
// opener does nothing, so only the web pages at a terminal look at the result
// (what system returns). What the commands say on the error channel (a
// missing `open`, `clear` without a terminal) is kept off it too, since the
// program never writes there. A stop (Ctrl-Z) while the shell is being
// started could freeze the job for good, so stop signals are held until the
// command is over.
int runShell(const std::string& command) {
    console::prepareForShell();
    const int savedErrors = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }
    int status = -1;
    {
        const termmodes::StopSignalsHeld stopsHeld;
        status = std::system(command.c_str());
    }
    if (savedErrors >= 0) {
        dup2(savedErrors, STDERR_FILENO);
        close(savedErrors);
    }
    return status;
}

bool succeeded(int shellStatus) {
    return shellStatus != -1 && WIFEXITED(shellStatus) && WEXITSTATUS(shellStatus) == 0;
}

// The page opens with `open`, as always. At a terminal, where that did not
// work (Linux has no `open` of its own), the platform's opener is tried, and
// when none opened the page its address is shown, so that the user can.
void openSitePage(const std::string& path) {
    const std::string address = std::string(kSiteAddress) + path;
    const int status = runShell("open " + address);
    if (!console::atTerminal() || succeeded(status) || startOpener("xdg-open", address)) {
        return;
    }
    std::cout << "Apri questo indirizzo nel browser: " << address;
    console::lineEnd();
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
        const termmodes::StopSignalsHeld held;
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
        if (waited >= kOpenerWaitMs || ctrlc::commandCancelled()) {
            openerLeftRunning = child;
            return true;
        }
        sleepMs(kOpenerPollMs);
    }
}

}  // namespace launch
