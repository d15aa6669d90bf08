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
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "ctrlc.h"
#include "pages.h"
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

// The executable file name on the search path. Failure: kNotOnPath.
outcome::Result<std::string, Reason> findOnSearchPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = std::min(folders.find(':', from), folders.size());
        const std::string folder = end == from ? "." : folders.substr(from, end - from);
        const std::string candidate = folder + "/" + name;
        if (!folders.empty() && access(candidate.c_str(), X_OK) == 0) {
            return outcome::success<Reason>(candidate);
        }
        if (end >= folders.size()) {
            return outcome::failure<std::string>(Reason::kNotOnPath);
        }
        from = end + 1;
    }
}

// In the child, last: the stop signals back to their default actions and
// no signal blocked, as a program started by a shell has them, then the
// program itself; 127, as a shell gives, where it cannot be run.
[[noreturn]] void runWithDefaultSignals(const char* file, char* const* argv) {
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(file, argv);
    _exit(127);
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
    runWithDefaultSignals(file, argv);
}

// The words of the pager's command: $PAGER split at blanks as plain words
// (no shell, no quoting: it is the user's own setting, run as a program and
// its arguments), then `less`. Empty words are none.
std::vector<std::vector<std::string>> pagerCommands() {
    std::vector<std::vector<std::string>> commands;
    if (const char* pager = std::getenv("PAGER")) {
        std::vector<std::string> words;
        std::string word;
        for (const char* at = pager;; ++at) {
            if (*at == ' ' || *at == '\t' || *at == '\0') {
                if (!word.empty()) {
                    words.push_back(std::move(word));
                    word.clear();
                }
                if (*at == '\0') {
                    break;
                }
            } else {
                word += *at;
            }
        }
        if (!words.empty()) {
            commands.push_back(std::move(words));
        }
    }
    commands.push_back({"less"});
    return commands;
}

// The program file a command word names: a path as it is, a name on the
// search path. Failure: kNotOnPath when it is not there to run.
outcome::Result<std::string, Reason> programFile(const std::string& word) {
    if (word.find('/') == std::string::npos) {
        return findOnSearchPath(word.c_str());
    }
    if (access(word.c_str(), X_OK) != 0) {
        return outcome::failure<std::string>(Reason::kNotOnPath);
    }
    return outcome::success<Reason>(word);
}

// In the child: the pager reads the page from the pipe and the keys from the
// terminal, which it shares with the program; its stop signals as usual.
[[noreturn]] void becomePager(int pageFrom, const char* file, char* const* argv) {
    dup2(pageFrom, STDIN_FILENO);
    if (pageFrom != STDIN_FILENO) {
        close(pageFrom);
    }
    runWithDefaultSignals(file, argv);
}

// Runs the pager argv[0] (found as file) with text on its standard input
// and waits for it. Failure: kCannotStart when it could not be started
// (nothing shown).
outcome::Status<Reason> runPager(const std::string& file, std::vector<std::string> words,
                                 const std::string& text) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return outcome::failed(Reason::kCannotStart);
    }
    pid_t child = -1;
    {
        const termmodes::StopSignalsHeld held;
        child = fork();
        if (child == 0) {
            // dup2 clears close-on-exec on the copy the pager reads.
            becomePager(pipeEnds[0], file.c_str(), argv.data());
        }
    }
    close(pipeEnds[0]);
    if (child < 0) {
        close(pipeEnds[1]);
        return outcome::failed(Reason::kCannotStart);
    }
    // Ctrl-C is the pager's while it runs (less takes it for itself), as
    // system() leaves it to the shell's command.
    struct sigaction ignore;
    struct sigaction previous;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &previous);
    // A pager that quits early makes a write fail (EPIPE): the rest of the
    // page is not needed.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t done = ::write(pipeEnds[1], text.data() + written, text.size() - written);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        written += static_cast<std::size_t>(done);
    }
    close(pipeEnds[1]);
    int status = 0;
    pid_t ended = -1;
    do {
        ended = waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    sigaction(SIGINT, &previous, nullptr);
    if (ended != child || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
        return outcome::failed(Reason::kCannotStart);
    }
    return outcome::done<Reason>();
}

// The page's text through the user's pager ($PAGER, else less), or printed
// when neither can be started.
void showPage(const std::string& text) {
    console::prepareForShell();
    for (std::vector<std::string>& words : pagerCommands()) {
        const outcome::Result<std::string, Reason> file = programFile(words.front());
        if (file && runPager(*file.value, std::move(words), text)) {
            return;
        }
    }
    std::cout << text;
    console::flushOutput();
}

}  // namespace

// The program must work the same where the shell, the terminal or the web
// opener does nothing, so only the web pages at a terminal look at the result
// (what system returns). What the commands say on the error channel (a
// missing `open`, `clear` without a terminal) is kept off it too, since the
// program never writes there. A stop (Ctrl-Z) while the shell is being
// started could freeze the job for good, so stop signals are held until the
// command is over.
outcome::Status<Reason> runShell(const std::string& command) {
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
    ctrlc::noteShellStatus(status);
    if (savedErrors >= 0) {
        dup2(savedErrors, STDERR_FILENO);
        close(savedErrors);
    }
    if (status == -1) {
        return outcome::failed(Reason::kCannotStart);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? outcome::done<Reason>()
                                                         : outcome::failed(Reason::kFailed);
}

// The page opens with `open`, as always. At a terminal, where that did not
// work (Linux has no `open` of its own), the platform's opener is tried, and
// when none opened the page its address is shown, so that the user can, and
// then the page itself, the program's own copy, through the user's pager.
void openSitePage(const std::string& path) {
    const std::string address = std::string(kSiteAddress) + path;
    const outcome::Status<Reason> opened = runShell("open " + address);
    if (!console::atTerminal() || opened || ctrlc::commandCancelled() ||
        startOpener("xdg-open", address)) {
        return;
    }
    std::cout << "Apri questo indirizzo nel browser: " << address;
    console::lineEnd();
    const outcome::Result<std::string, pages::Reason> page =
        pages::textFor(path, console::atUtf8Terminal());
    if (page && !ctrlc::commandCancelled()) {
        showPage(*page.value);
    }
}

outcome::Status<Reason> startOpener(const char* name, const std::string& address) {
    if (openerLeftRunning > 0 && waitpid(openerLeftRunning, nullptr, WNOHANG) != 0) {
        openerLeftRunning = -1;
    }
    const outcome::Result<std::string, Reason> file = findOnSearchPath(name);
    if (!file) {
        return outcome::failed(file.reason);
    }
    std::string argument = address;
    std::string program = name;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    std::cout.flush();
    // Quiet before the child starts, so that no key typed while it runs
    // meets the terminal's echo.
    const termmodes::QuietWhileWorking quiet;
    pid_t child = -1;
    {
        const termmodes::StopSignalsHeld held;
        child = fork();
        if (child == 0) {
            becomeDetached(file.value->c_str(), argv);
        }
    }
    if (child < 0) {
        return outcome::failed(Reason::kCannotStart);
    }
    for (int waited = 0;; waited += kOpenerPollMs) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? outcome::done<Reason>()
                                                                 : outcome::failed(Reason::kFailed);
        }
        if (ended < 0 && errno != EINTR) {
            return outcome::failed(Reason::kFailed);
        }
        if (waited >= kOpenerWaitMs || ctrlc::commandCancelled()) {
            if (ctrlc::commandCancelled() && quiet.quiet()) {
                // The quiet terminal did not echo the key.
                console::showOnTerminal("^C");
            }
            openerLeftRunning = child;
            return outcome::done<Reason>();
        }
        sleepMs(kOpenerPollMs);
    }
}

}  // namespace launch
