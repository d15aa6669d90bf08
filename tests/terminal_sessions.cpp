// Whole-program sessions driven as a person would: under a pseudo-terminal
// (typed keys, what the program drew and recorded, the terminal's settings
// after the run) and through pipes that answer only once the prompt has
// arrived. Every wait has a deadline, so a program that hangs fails the test.
// The sessions run the quick program, or the program as installed where its
// real pauses matter; a small job-control shell above the program reports
// its every stop and obeys "bg" and "fg".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDeadlineMs = 10000;

const char* const kUp = "\x1b[A";
const char* const kLeft = "\x1b[D";

// A whole session may take this long before its program is ended.
constexpr double kSessionLimitSeconds = 60;

// The program running in a fresh directory with a cleaned environment, its
// output collected as it comes. Through a pseudo-terminal, or through two
// pipes in the sandbox.
class Session {
public:
    enum class Kind { kTerminal, kPipes };

    // How a session under a terminal starts.
    struct Options {
        const char* term = "xterm";
        const char* argument = nullptr;  // the program's one argument, if any
        // The quick program, or zentrocalc itself where its real pauses matter.
        const char* program = ZENTROCALC_PROGRAM;
        // The search path: by default none of the shell's commands exist.
        std::string path = "/nonexistent";
        std::vector<int> ignored;              // signals the program inherits ignored
        std::vector<std::string> environment;  // more variables, as NAME=value
        // Makes the files of the session in its directory, before the
        // program starts: a file written later may be read half written.
        std::function<void(const fs::path&)> prepare;
    };

    // Under a terminal, TERM is term and the program gets argument, if any.
    Session(Kind kind, const char* locale, const char* term = "xterm",
            const char* argument = nullptr)
        : Session(kind, locale, optionsFor(term, argument)) {}

    Session(Kind kind, const char* locale, Options options)
        : dir(sandbox::makeTemporaryDirectory("zentrocalc-term-")), options_(std::move(options)) {
        if (options_.prepare) {
            options_.prepare(dir);
        }
        if (kind == Kind::kTerminal) {
            startUnderTerminal(locale);
        } else {
            startThroughPipes();
        }
    }

    ~Session() {
        if (piped_.pid > 0) {
            sandbox::endGroup(piped_);
            sandbox::finish(piped_);
            master_ = -1;  // closed by finish
        } else if (shell_ > 0) {
            kill(-pid_, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        for (int fd : {master_, slave_, stops_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void type(const std::string& keys) {
        const int fd = piped_.pid > 0 ? piped_.toProgram : master_;
        ASSERT_EQ(write(fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits until text has arrived after everything waited for so far.
    bool waitFor(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        for (;;) {
            const std::size_t found = output.find(text, seen_);
            if (found != std::string::npos) {
                seen_ = found + text.size();
                return true;
            }
            if (!readSome(deadline)) {
                ADD_FAILURE() << "never arrived: \"" << text << "\"; output so far:\n" << output;
                return false;
            }
        }
    }

    // Waits until a prompt has arrived at the start of a screen row and the
    // line editor has drawn its line after it: keys typed before then would
    // meet the terminal's own line discipline, not the editor. (A redraw
    // repeats the prompt after a carriage return, never after a newline.)
    bool waitForEditor(const std::string& prompt) {
        return waitFor("\n" + prompt) && waitFor("\x1b[K");
    }

    // Later waits look only at what arrives from now on.
    void skipWhatArrived() {
        seen_ = output.size();
    }

    // True when something showed within ms milliseconds (a switch of
    // bracketed paste shows nothing).
    bool waitForSilence(int ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        const std::size_t before = output.size();
        while (readSome(deadline)) {
            if (output.size() > before) {
                return true;
            }
        }
        return false;
    }

    // Waits for the program to end: its exit status, 128 plus the signal
    // that killed it, or -1 if it is still running at the deadline.
    int exitStatus() {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        if (piped_.pid > 0) {
            // The program's end closes its output: read up to there.
            while (readSome(deadline)) {
            }
            if (Clock::now() > deadline) {
                return -1;
            }
            master_ = -1;
            const sandbox::Result result = sandbox::finish(piped_);
            piped_.pid = -1;
            return !result.timedOut && WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
        }
        for (;;) {
            int status = 0;
            if (waitpid(shell_, &status, WNOHANG) == shell_) {
                shell_ = -1;
                while (readSome(Clock::now() + std::chrono::milliseconds(50))) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() > deadline) {
                return -1;
            }
            readSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
        }
    }

    // The terminal's window changes size; its foreground gets SIGWINCH.
    void resize(unsigned short columns) {
        struct winsize size = {24, columns, 0, 0};
        EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    }

    void signal(int number) {
        kill(pid_, number);
    }

    // The signal that stopped the program the next time it stopped, as its
    // shell saw it; 0 if it did not stop before the deadline.
    int nextStop() {
        struct pollfd ready = {stops_, POLLIN, 0};
        int number = 0;
        if (poll(&ready, 1, kDeadlineMs) != 1 ||
            read(stops_, &number, sizeof number) != static_cast<ssize_t>(sizeof number)) {
            ADD_FAILURE() << "no stop; output so far:\n" << output;
            return 0;
        }
        return number;
    }

    // "bg" or "fg" typed to the shell the program runs under.
    void continueInTheBackground() {
        kill(shell_, SIGUSR1);
    }
    void bringToTheForeground() {
        kill(shell_, SIGUSR2);
    }

    struct termios settings() const {
        struct termios now;
        std::memset(&now, 0, sizeof now);
        EXPECT_EQ(tcgetattr(slave_, &now), 0);
        return now;
    }

    // The terminal's settings before the program started: read once it has
    // started, they could already be its raw mode.
    const struct termios& settingsBeforeTheRun() const {
        return initial_;
    }

    std::string history() const {
        return filebytes::readFile(dir / "function_history.txt");
    }

    fs::path dir;
    std::string output;    // what arrived, without the switches of bracketed paste
    std::string received;  // what arrived, byte for byte

private:
    std::string unread_;  // arrived, not yet in output: the start of a switch
    // The program runs as a shell would run it: in a process group of its
    // own in the foreground of the terminal, under a parent in the same
    // session, so that a stop signal stops it.
    void startUnderTerminal(const char* locale) {
        struct winsize size = {24, 80, 0, 0};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        initial_ = settings();
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        int stops[2];
        ASSERT_EQ(pipe(stops), 0);
        // The shell commands the program runs do nothing here.
        std::vector<std::string> additions = {"PATH=" + options_.path,
                                              std::string("TERM=") + options_.term,
                                              std::string("LC_ALL=") + locale};
        additions.insert(additions.end(), options_.environment.begin(), options_.environment.end());
        std::vector<std::string> environment = sandbox::cleanedEnvironment(dir, additions);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        shell_ = fork();
        if (shell_ == 0) {
            close(master_);
            close(report[0]);
            close(stops[0]);
            runAsShell(envp.data(), report[1], stops[1]);
        }
        close(report[1]);
        close(stops[1]);
        stops_ = stops[0];
        struct pollfd ready = {report[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, kDeadlineMs), 1);
        ASSERT_EQ(read(report[0], &pid_, sizeof pid_), static_cast<ssize_t>(sizeof pid_));
        close(report[0]);
    }

    // Exits with the program's status, or 128 plus the signal that ended it;
    // writes the signal of every stop of the program to stops.
    [[noreturn]] void runAsShell(char* const* envp, int report, int stops) {
        if (login_tty(slave_) != 0) {
            _exit(125);
        }
        const pid_t program = fork();
        if (program == 0) {
            setpgid(0, 0);
            std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpid());
            std::signal(SIGTTOU, SIG_DFL);
            for (int number : options_.ignored) {
                std::signal(number, SIG_IGN);
            }
            runProgram(envp);
        }
        if (write(report, &program, sizeof program) != static_cast<ssize_t>(sizeof program)) {
            _exit(125);
        }
        followJobOrders(program);
        for (;;) {
            int status = 0;
            const pid_t changed = waitpid(program, &status, WUNTRACED | WNOHANG);
            if (changed < 0) {
                _exit(125);
            }
            if (changed == 0) {
                carryOutJobOrder(program);
                usleep(2000);
                continue;
            }
            if (WIFSTOPPED(status)) {
                const int number = WSTOPSIG(status);
                if (write(stops, &number, sizeof number) != static_cast<ssize_t>(sizeof number)) {
                    _exit(125);
                }
            }
            if (WIFEXITED(status)) {
                _exit(WEXITSTATUS(status));
            }
            if (WIFSIGNALED(status)) {
                _exit(128 + WTERMSIG(status));
            }
        }
    }

    // The shell's job control, ordered by the test through signals to the
    // shell: SIGUSR1 is "bg" (the shell takes the terminal, then continues
    // the program), SIGUSR2 is "fg" (the program gets the terminal, then is
    // continued).
    static void followJobOrders(pid_t) {
        struct sigaction order;
        std::memset(&order, 0, sizeof order);
        order.sa_handler = [](int number) { jobOrder = number; };
        sigemptyset(&order.sa_mask);
        sigaction(SIGUSR1, &order, nullptr);
        sigaction(SIGUSR2, &order, nullptr);
        std::signal(SIGTTOU, SIG_IGN);
    }

    static void carryOutJobOrder(pid_t program) {
        const int order = jobOrder;
        jobOrder = 0;
        if (order == SIGUSR1) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            kill(program, SIGCONT);
        } else if (order == SIGUSR2) {
            tcsetpgrp(STDIN_FILENO, program);
            kill(program, SIGCONT);
        }
    }

    static inline volatile sig_atomic_t jobOrder = 0;

    void startThroughPipes() {
        sandbox::Request request;
        request.program = ZENTROCALC_PROGRAM;
        request.directory = dir;
        request.pipes = true;
        request.timeLimitSeconds = kSessionLimitSeconds;
        piped_ = sandbox::start(request);
        master_ = piped_.fromProgram;
    }

    [[noreturn]] void runProgram(char* const* envp) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        char* const argv[] = {const_cast<char*>(options_.program),
                              const_cast<char*>(options_.argument), nullptr};
        execve(options_.program, argv, envp);
        _exit(127);
    }

    // False once the deadline has passed or the program's side is closed.
    bool readSome(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        struct pollfd ready = {master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t got = read(master_, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        received.append(chunk, static_cast<std::size_t>(got));
        unread_.append(chunk, static_cast<std::size_t>(got));
        // The switches of bracketed paste come with every line and pause;
        // output shows what the screen shows without them (the bytes as
        // they came are in received). A switch cut by the read waits.
        for (const char* switchText : {"\x1b[?2004h", "\x1b[?2004l"}) {
            for (std::size_t at; (at = unread_.find(switchText)) != std::string::npos;) {
                unread_.erase(at, std::strlen(switchText));
            }
        }
        std::size_t keep = 0;
        for (std::size_t length = 1; length < 8 && length <= unread_.size(); ++length) {
            const std::string tail = unread_.substr(unread_.size() - length);
            if (std::string("\x1b[?2004h").compare(0, length, tail) == 0 ||
                std::string("\x1b[?2004l").compare(0, length, tail) == 0) {
                keep = length;
            }
        }
        output.append(unread_, 0, unread_.size() - keep);
        unread_.erase(0, unread_.size() - keep);
        return true;
    }

    // The program, and the process whose end the session waits for: the
    // program itself, or the shell-like parent under a terminal.
    static Options optionsFor(const char* term, const char* argument) {
        Options options;
        options.term = term;
        options.argument = argument;
        return options;
    }

    Options options_;
    struct termios initial_ {};
    pid_t pid_ = -1;
    pid_t shell_ = -1;
    int master_ = -1;  // the terminal, or the read end of the program's output
    int slave_ = -1;
    int stops_ = -1;          // under a terminal: the signals of the program's stops
    sandbox::Running piped_;  // through pipes: the run in the sandbox
    std::size_t seen_ = 0;
};

constexpr const char* kUtf8Locale = "C.UTF-8";
const char* const kPrompt = "Cosa vuoi fare?\r\n\r\nPath: ";

// A session under a terminal whose directory holds files (name and bytes)
// from the start.
Session::Options withFiles(std::vector<std::pair<std::string, std::string>> files) {
    Session::Options options;
    options.prepare = [files = std::move(files)](const fs::path& dir) {
        for (const auto& [name, bytes] : files) {
            filebytes::writeFile(dir / name, bytes);
        }
    };
    return options;
}

bool sameSettings(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// From the command prompt into the dialogue that reads a whole expression:
// true once the editor waits there for keys.
bool openExpressionDialogue(Session& session) {
    if (!session.waitForEditor(kPrompt)) {
        return false;
    }
    session.type("e\r");
    if (!session.waitForEditor("Path: ")) {
        return false;
    }
    session.type("2\r");
    return session.waitForEditor("Inserisci l'espressione: ");
}

// --- Under a terminal -----------------------------------------------------------

TEST(AtATerminal, TheProgramsLatin1TextsArriveAsUtf8InAUtf8LocaleOnly) {
    struct Case {
        const char* locale;
        const char* notice;
    };
    // A UTF-8 locale that is not installed is a UTF-8 locale still: the
    // terminal was set up for it.
    for (const Case& c :
         {Case{kUtf8Locale, "Zentrocalc\xC2\xA9\r\n"},
          Case{"xx_YY.UTF-8", "Zentrocalc\xC2\xA9\r\n"}, Case{"C", "Zentrocalc\xA9\r\n"}}) {
        SCOPED_TRACE(c.locale);
        Session session(Session::Kind::kTerminal, c.locale);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("k\r");
        EXPECT_TRUE(session.waitFor(c.notice));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// The help text is the program's too: its Latin-1 letter reaches a UTF-8
// terminal as UTF-8.
TEST(AtATerminal, TheHelpTextArrivesAsUtf8InAUtf8Locale) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, "xterm", "--help");
    EXPECT_TRUE(session.waitFor("La cronologia dei comandi \xC3\xA8 nel file"));
    EXPECT_EQ(session.exitStatus(), 0);
}

// A history file written by someone else, holding a clipboard write, hidden
// text and a C1 control: at a terminal the view shows them instead of letting
// them drive the terminal, in a UTF-8 locale (where the lone 0x9B byte would
// become a real C1 control through the screen form) and in another; the
// Latin-1 letter beside them still reaches the screen in its screen form. A
// command line typed in wide characters ("日本" is E6 97 A5 E6 9C AC) comes
// back whole in a UTF-8 locale; in another every byte typed stays in the line
// too, and the view shows the C1 controls 0x97 and 0x9C in their visible form.
TEST(AtATerminal, TheHistoryViewShowsControlCharactersInsteadOfSendingThem) {
    struct Case {
        const char* locale;
        const char* letter;
        const char* typedShown;
    };
    for (const Case& c : {Case{kUtf8Locale, "\xC3\xA8", "\xe6\x97\xa5\xe6\x9c\xac"},
                          Case{"C", "\xE8", "\xe6<97>\xa5\xe6<9C>\xac"}}) {
        SCOPED_TRACE(c.locale);
        Session session(Session::Kind::kTerminal, c.locale,
                        withFiles({{"function_history.txt",
                                    "\x1b]52;c;ZXZpbA==\x07\x1b[8mnascosto\x9b"
                                    "2J\xe8\n"}}));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("\xe6\x97\xa5\xe6\x9c\xac\r");
        ASSERT_TRUE(session.waitFor("Funzione non valida.Riprova"));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("@\r");
        ASSERT_TRUE(session.waitForEditor("Path: "));
        session.skipWhatArrived();
        const std::size_t viewStart = session.output.size();
        session.type("v\r");
        EXPECT_TRUE(session.waitFor("\r\n^[]52;c;ZXZpbA==^G^[[8mnascosto<9B>2J" +
                                    std::string(c.letter) + "\r\n" + c.typedShown + "\r\n@\r\n"));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        const std::string view = session.output.substr(viewStart);
        EXPECT_EQ(view.find("\x1b]"), std::string::npos);
        EXPECT_EQ(view.find("\x1b[8m"), std::string::npos);
        EXPECT_EQ(view.find('\x9b'), std::string::npos);
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// With no line editor (TERM=dumb), Ctrl-D on an empty line inside a dialogue
// is the end of input there too: the dialogue stops and the run ends at the
// next prompt, with nothing more typed. A terminal's end of input holds only
// for the read that met it, so nothing may wait for the rest of a line.
TEST(AtATerminal, CtrlDInADialogueWithoutTheEditorEndsTheRunAtTheNextPrompt) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, "dumb");
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("a\r");
    ASSERT_TRUE(session.waitFor("Inserisci quanti valori vuoi utilizzare: "));
    session.type("3\r");
    ASSERT_TRUE(session.waitFor("Valore: "));
    session.type("4\r");
    ASSERT_TRUE(session.waitFor("Valore: "));
    session.type("\x04");
    EXPECT_TRUE(session.waitFor("\r\nErrore\r\n\r\n\r\n" + std::string(kPrompt)));
    EXPECT_TRUE(session.waitFor("Ok,sto uscendo..."));
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "a\n");
}

// Up at the command prompt brings back the command line; Up inside the
// dialogue brings back the previous answer, not a command line.
TEST(AtATerminal, UpRecallsCommandsAtThePromptAndAnswersInADialogue) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("z\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci valore:"));
    session.type("30\r");
    ASSERT_TRUE(session.waitFor("Risultato: 0.5"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type(std::string(kUp) + "\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci valore:"));
    session.type(std::string(kUp) + "0\r");
    EXPECT_TRUE(session.waitFor("Risultato: -0.866025"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "z\nz\nx\n");
}

TEST(AtATerminal, CtrlCInADialogueCancelsItAndTheLoopGoesOn) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("a\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci quanti valori vuoi utilizzare: "));
    session.type("1000\r");
    ASSERT_TRUE(session.waitForEditor("Valore: "));
    session.type("5\r");
    ASSERT_TRUE(session.waitForEditor("Valore: "));
    session.type("7\x03");
    ASSERT_TRUE(session.waitFor("^C\r\n"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    EXPECT_EQ(session.output.find("Risultato"), std::string::npos);
    EXPECT_EQ(session.output.find("Valore: ", session.output.rfind("^C")), std::string::npos);
    // Ctrl-C at the command prompt drops the line typed so far.
    session.type("abc\x03");
    ASSERT_TRUE(session.waitFor("^C\r"));
    ASSERT_TRUE(session.waitForEditor("Path: "));
    session.type("h\r");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("\x04");
    EXPECT_TRUE(session.waitFor("Ok,sto uscendo...\r\n\r\n"));
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "a\nh\n");
    EXPECT_TRUE(sameSettings(before, session.settings()));
}

// An arrow key whose bytes arrive apart, as over a slow link, is still the
// key: after ESC [ the editor waits for the rest.
TEST(AtATerminal, AnArrowKeyWhoseBytesArriveApartIsStillTheKey) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    ASSERT_TRUE(openExpressionDialogue(session));
    session.type("23\x1b");
    usleep(100000);
    session.type("[");
    usleep(100000);
    session.type("D1\r");
    EXPECT_TRUE(session.waitFor("Risultato: 213\r\n"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("\x04");
    EXPECT_EQ(session.exitStatus(), 0);
}

// A change of the window's size reaches the editor, which draws the line
// again for the new width (the frames for each width are the editor's
// tables).
TEST(AtATerminal, AResizeDrawsTheLineAgain) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    ASSERT_TRUE(openExpressionDialogue(session));
    session.type("12+3");
    ASSERT_TRUE(session.waitFor("12+3\x1b[K"));
    session.resize(40);
    ASSERT_TRUE(session.waitFor("\r\x1b[J"));
    ASSERT_TRUE(session.waitFor("Inserisci l'espressione: 12+3\x1b[K"));
    session.type("4\r");
    EXPECT_TRUE(session.waitFor("Risultato: 46\r\n"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("\x04");
    EXPECT_EQ(session.exitStatus(), 0);
}

// Tab completes at the cipher's file-name prompts (how it completes and lists
// is the editor's tables).
TEST(AtATerminal, TabCompletesTheCiphersFileNames) {
    Session session(Session::Kind::kTerminal, kUtf8Locale,
                    withFiles({{"lettera_segreta.txt", "ciao"}}));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("n\r");
    ASSERT_TRUE(session.waitForEditor("Path: "));
    session.type("1\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci il nome del file di input: "));
    session.type("let\t");
    EXPECT_TRUE(session.waitFor("lettera_segreta.txt\x1b[K"));
    session.type("\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci il nome del file di output cifrato: "));
    session.type("lettera_s\t");
    EXPECT_TRUE(session.waitFor("lettera_segreta.txt\x1b[K"));
    session.type("\x03");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "n\nx\n");
}

// Up at the command prompt goes on from this run's command lines into those
// of earlier runs, newest first, as the history file holds them.
TEST(AtATerminal, UpAtThePromptReachesTheCommandLinesOfEarlierRuns) {
    Session session(Session::Kind::kTerminal, kUtf8Locale,
                    withFiles({{"function_history.txt", "h\n#\n#\n"}}));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("k\r");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    // k, then #, then h.
    session.type(kUp + std::string(kUp) + kUp + "\r");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "h\n#\n#\nk\nh\nx\n");
}

// Clearing the history clears recall too: Up then brings back neither this
// run's command lines nor those of earlier runs, so the line stays empty and
// is refused as any empty command line is.
TEST(AtATerminal, AClearedHistoryIsNoLongerRecalled) {
    Session session(Session::Kind::kTerminal, kUtf8Locale,
                    withFiles({{"function_history.txt", "h\n"}}));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("#\r");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("@\r");
    ASSERT_TRUE(session.waitForEditor("Path: "));
    session.type("c\r");
    ASSERT_TRUE(session.waitFor("Fatto!"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type(kUp + std::string(kUp) + kUp + "\r");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "\nx\n");
}

// Killed or stopped while a line is edited, the program gives the terminal
// its settings back first.
TEST(AtATerminal, TheTerminalsSettingsComeBackWhenTheProgramIsKilledOrStopped) {
    for (int number : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(number));
        Session session(Session::Kind::kTerminal, kUtf8Locale);
        const struct termios before = session.settingsBeforeTheRun();
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("q\r");
        ASSERT_TRUE(session.waitForEditor("Inserisci quanti valori vuoi utilizzare: "));
        // The editor is waiting in raw mode once an unfinished line is drawn.
        session.type("12");
        ASSERT_TRUE(session.waitFor("12"));
        EXPECT_FALSE(sameSettings(before, session.settings()));
        session.signal(number);
        EXPECT_EQ(session.exitStatus(), 128 + number);
        EXPECT_TRUE(sameSettings(before, session.settings()));
        // The window's title goes back too.
        EXPECT_NE(session.output.rfind("\x1b[23;0t"), std::string::npos);
    }
}

// Back from a stop with "fg", the whole prompt is drawn again (all its rows,
// for the width the window took meanwhile) and the title comes again.
TEST(AtATerminal, BackFromAStopTheWholePromptIsDrawnAgain) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    ASSERT_TRUE(openExpressionDialogue(session));
    session.type("12");
    ASSERT_TRUE(session.waitFor("12\x1b[K"));
    session.type("\x1a");
    ASSERT_TRUE(session.waitFor("\x1b[23;0t"));
    EXPECT_EQ(session.nextStop(), SIGTSTP);
    session.resize(20);
    session.bringToTheForeground();
    EXPECT_TRUE(session.waitFor("\x1b[22;0t\x1b]0;Zentrocalc\x07"));
    EXPECT_TRUE(session.waitFor("\rInserisci l'espressione: \rone: 12\x1b[K"));
    session.type("+1\r");
    EXPECT_TRUE(session.waitFor("Risultato: 13"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
}

// True once the terminal has its settings from before the run again, within
// five seconds: how a stop of the program is seen from outside.
bool settingsComeBack(const Session& session, const struct termios& before) {
    for (int i = 0; i < 500; ++i) {
        if (sameSettings(before, session.settings())) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// After Enter on line, a command line that is no command: the refusal, then
// "x"; the history holds line and "x", and the terminal has its settings back.
void finishWithTheLine(Session& session, const struct termios& before, const std::string& line) {
    EXPECT_TRUE(session.waitFor("Funzione non valida.Riprova"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), line + "\nx\n");
    EXPECT_TRUE(sameSettings(before, session.settings()));
}

TEST(AtATerminal, StoppedAndContinuedTheEditorTakesTheTerminalAgain) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("y");
    ASSERT_TRUE(session.waitFor("y"));
    session.signal(SIGTSTP);
    // The stop is seen by the terminal settings coming back.
    EXPECT_TRUE(settingsComeBack(session, before));
    session.signal(SIGCONT);
    session.type("\r");
    finishWithTheLine(session, before, "y");
}

// Ctrl-Z, then "bg": the program runs on in the background and leaves the
// terminal to the shell, neither drawing on it nor taking raw mode; "fg"
// gives it back, and the editor takes raw mode again and goes on editing.
TEST(AtATerminal, ContinuedInTheBackgroundTheEditorWaitsForTheForeground) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("ab");
    ASSERT_TRUE(session.waitFor("ab"));
    session.type("\x1a");
    // Stopped, the program gives the window its old title back.
    ASSERT_TRUE(session.waitFor("\x1b[23;0t"));
    ASSERT_TRUE(settingsComeBack(session, before));
    const std::size_t drawnWhenStopped = session.output.size();
    session.continueInTheBackground();
    EXPECT_FALSE(session.waitForSilence(300)) << "drawn in the background";
    EXPECT_EQ(session.output.size(), drawnWhenStopped);
    EXPECT_TRUE(sameSettings(before, session.settings()));
    session.skipWhatArrived();
    session.bringToTheForeground();
    ASSERT_TRUE(session.waitFor("Path: ab\x1b[K"));
    EXPECT_FALSE(sameSettings(before, session.settings()));
    session.type(std::string(kLeft) + "X\r");
    finishWithTheLine(session, before, "aXb");
}

// Ctrl-Z, "fg", and Ctrl-Z again on the same line: every stop gives the
// terminal its settings back before the program stops, not only the first.
TEST(AtATerminal, EveryCtrlZGivesTheTerminalItsSettingsBack) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("ab");
    ASSERT_TRUE(session.waitFor("ab"));
    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE(stop);
        session.type("\x1a");
        ASSERT_EQ(session.nextStop(), SIGTSTP);
        EXPECT_TRUE(sameSettings(before, session.settings()));
        session.skipWhatArrived();
        session.bringToTheForeground();
        ASSERT_TRUE(session.waitFor("Path: ab\x1b[K"));
    }
    session.type("\r");
    finishWithTheLine(session, before, "ab");
}

// True once a file whose name starts with prefix is in dir, watched through
// watch (an inotify descriptor that reports creations there); false after
// the deadline.
bool fileCreated(int watch, const fs::path& dir, const std::string& prefix) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
    for (;;) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                return true;
            }
        }
        if (Clock::now() > deadline) {
            return false;
        }
        struct pollfd created = {watch, POLLIN, 0};
        char events[4096];
        if (poll(&created, 1, 10) == 1 && read(watch, events, sizeof events) < 0) {
            return false;
        }
    }
}

// Ctrl-C during the cipher's work cancels the command: the temporary file
// goes, the old output stays, a message says so and the loop goes on. It is
// typed the moment the temporary file is created, long before 128 MiB are
// through.
TEST(AtATerminal, CtrlCDuringTheCipherCancelsItAndKeepsTheOldOutput) {
    Session::Options options;
    options.prepare = [](const fs::path& dir) {
        filebytes::writeFile(dir / "in", "");
        fs::resize_file(dir / "in", std::uintmax_t{128} << 20);
        filebytes::writeFile(dir / "out", "old");
    };
    Session session(Session::Kind::kTerminal, kUtf8Locale, options);
    const std::pair<const char*, const char*> answers[] = {
        {"Path: ", "1\r"},
        {"Inserisci il nome del file di input: ", "in\r"},
        {"Inserisci il nome del file di output cifrato: ", "out\r"},
    };
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("n\r");
    for (const auto& [prompt, answer] : answers) {
        ASSERT_TRUE(session.waitForEditor(prompt));
        session.type(answer);
    }
    ASSERT_TRUE(session.waitForEditor("Inserisci la chiave di cifratura: "));
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, session.dir.c_str(), IN_CREATE), 0);
    session.type("Key\r");
    const bool created = fileCreated(watch, session.dir, ".zentrocalc-");
    close(watch);
    ASSERT_TRUE(created);
    session.type("\x03");
    // The work holds the terminal quiet, so the "^C" is the program's own.
    ASSERT_TRUE(session.waitFor("^C\r\nOperazione annullata.\r\n\r\n\r\n" + std::string(kPrompt)));
    ASSERT_TRUE(session.waitFor("\x1b[K"));
    EXPECT_EQ(session.output.find("File processato"), std::string::npos);
    EXPECT_EQ(filebytes::readFile(session.dir / "out"), "old");
    for (const auto& entry : fs::directory_iterator(session.dir)) {
        EXPECT_NE(entry.path().filename().string().rfind(".zentrocalc-", 0), 0u) << entry.path();
    }
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "n\nx\n");
}

// The cipher's key is a secret: once typed it is never recalled, neither at
// the key prompt of a later cipher nor at any other answer, while the other
// answers are.
TEST(AtATerminal, TheCiphersKeyIsNeverRecalled) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, withFiles({{"in", "testo"}}));
    const std::pair<const char*, const char*> answers[] = {
        {"Path: ", "1\r"},
        {"Inserisci il nome del file di input: ", "in\r"},
        {"Inserisci il nome del file di output cifrato: ", "out\r"},
        {"Inserisci la chiave di cifratura: ", "Segretissima\r"},
    };
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("n\r");
    for (const auto& [prompt, answer] : answers) {
        ASSERT_TRUE(session.waitForEditor(prompt));
        session.type(answer);
    }
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    const std::string firstOutput = filebytes::readFile(session.dir / "out");
    const std::size_t typedAt = session.output.size();
    session.type("n\r");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session.waitForEditor(answers[i].first));
        session.type(answers[i].second);
    }
    ASSERT_TRUE(session.waitForEditor(answers[3].first));
    // Up at the key prompt brings nothing; Ctrl-R finds nothing; the key
    // typed again is the same.
    session.type(std::string(kUp) + kUp + "\x12Seg\x07Segretissima\r");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    // Every answer of the run is one Up away at another answer prompt.
    session.type("a\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci quanti valori vuoi utilizzare: "));
    session.type(std::string(kUp) + kUp + kUp + kUp + kUp + "\x03");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    const std::string shown = session.output.substr(typedAt);
    EXPECT_EQ(shown.find("Segretissima", shown.find("Segretissima") + 1), std::string::npos)
        << "the key was drawn again";
    EXPECT_NE(shown.find("out"), std::string::npos);
    EXPECT_EQ(filebytes::readFile(session.dir / "out"), firstOutput) << "another key was used";
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "n\nn\na\nx\n");
}

// --- Ctrl-C, pauses, signals and shell commands ------------------------------------

// A folder of stub commands for the search path of a session, removed with it.
class StubFolder {
public:
    StubFolder() : path(sandbox::makeTemporaryDirectory("zentrocalc-stubs-")) {}
    ~StubFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    // A shell script named name with body after its first line.
    void add(const std::string& name, const std::string& body) {
        filebytes::writeFile(path / name, "#!/bin/sh\n" + body);
        fs::permissions(path / name, fs::perms::owner_all);
    }

    std::string log() const {
        return filebytes::readFile(path / "log");
    }

    // What a script appends to the log.
    std::string logLine(const std::string& words) const {
        return "echo " + words + " >> '" + (path / "log").string() + "'\n";
    }

    fs::path path;
};

Session::Options shippedProgram() {
    Session::Options options;
    options.program = ZENTROCALC_SHIPPED_PROGRAM;
    return options;
}

// Ctrl-C during the progress dots cancels "g" (no code is made), and the
// loop asks for the next command; in the farewell pause it lets the program
// leave with status 0. The program as installed, whose pauses are real: a
// Ctrl-C that comes only once the dots are over is tried again, since it then
// reaches the command prompt instead.
TEST(AtATerminal, CtrlCInAPauseEndsItTheCommandInTheLoopAndTheFarewellWithStatusZero) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, shippedProgram());
    const struct termios before = session.settingsBeforeTheRun();
    bool cancelledInThePause = false;
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    for (int attempt = 0; attempt < 5 && !cancelledInThePause; ++attempt) {
        session.type("g\r");
        ASSERT_TRUE(session.waitForEditor("Inserisci la lunghezza del codice: "));
        session.type("5\r");
        ASSERT_TRUE(session.waitFor("Elaborando"));
        const std::size_t typedAt = session.output.size();
        session.type("\x03");
        ASSERT_TRUE(session.waitFor("^C"));
        cancelledInThePause = session.output.find("Codice generato", typedAt) == std::string::npos;
        // Cancelled, the loop asks again; too late, the prompt drops the key.
        ASSERT_TRUE(session.waitForEditor(cancelledInThePause ? "\r\n\r\n" + std::string(kPrompt)
                                                              : "Path: "));
    }
    ASSERT_TRUE(cancelledInThePause);
    session.type("x\r");
    ASSERT_TRUE(session.waitFor("Ok,sto uscendo...\r\n\r\n"));
    session.type("\x03");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_TRUE(sameSettings(before, session.settings()));
}

// Keys typed during a pause are neither echoed nor edited by the terminal:
// the editor gets them whole at the next prompt. Here "#h", Left and
// Backspace leave "h", the help; the terminal's own editing would have let
// the Backspace eat the end of the arrow key. Keys that arrive only after
// the pause reach the editor as well, so the test passes then too.
TEST(AtATerminal, KeysTypedDuringAPauseReachTheEditorWhole) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, shippedProgram());
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("v\r");
    ASSERT_TRUE(session.waitForEditor("Inserire la lunghezza della password: "));
    session.type("4\r");
    ASSERT_TRUE(session.waitFor("Elaborando"));
    session.type(std::string("#h") + kLeft + "\x7f\r");
    ASSERT_TRUE(session.waitFor("Codice generato: "));
    const std::size_t shown = session.output.rfind("Elaborando");
    EXPECT_EQ(session.output.substr(shown, session.output.find("Codice", shown) - shown),
              "Elaborando...\r\n\r\n");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("\x04");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "v\nh\n");
}

// Without the editor (TERM=dumb) the terminal's own line editing gets the keys
// typed during a pause: shown, and erased by Backspace like any others. Here
// "ab", then two Backspaces and "h" after the pause, leave "h", the help.
TEST(AtATerminal, WithoutTheEditorKeysTypedDuringAPauseStayTheTerminals) {
    Session::Options options = shippedProgram();
    options.term = "dumb";
    Session session(Session::Kind::kTerminal, kUtf8Locale, options);
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("g\r");
    ASSERT_TRUE(session.waitFor("Inserisci la lunghezza del codice: "));
    session.type("5\r");
    ASSERT_TRUE(session.waitFor("Elaborando"));
    session.type("ab");
    ASSERT_TRUE(session.waitFor("Codice generato: "));
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("\x7f\x7fh\r");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "g\nh\nx\n");
}

// Ctrl-Z during a pause: the terminal has its own settings while the program
// is stopped, and in the foreground again the command goes on to its end.
// (A Ctrl-Z that comes only after the dots stops the editor the same way.)
TEST(AtATerminal, AStopInAPauseGivesTheTerminalBackFirst) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, shippedProgram());
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("g\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci la lunghezza del codice: "));
    session.type("3\r");
    ASSERT_TRUE(session.waitFor("Elaborando"));
    session.type("\x1a");
    ASSERT_EQ(session.nextStop(), SIGTSTP);
    EXPECT_TRUE(sameSettings(before, session.settings()));
    session.bringToTheForeground();
    EXPECT_TRUE(session.waitFor("Codice generato: "));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_TRUE(sameSettings(before, session.settings()));
}

// Ctrl-Z during a pause, then "bg": the command runs on to its end in the
// background, and what stops the program again is the read of the line
// typed meanwhile (SIGTTIN), never a change of the terminal's settings
// (SIGTTOU), neither at the end of the pause nor at the next prompt. In the
// foreground again the editor takes that line.
TEST(AtATerminal, ContinuedInTheBackgroundFromAPauseTheCommandGoesOnToItsEnd) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, shippedProgram());
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("g\r");
    ASSERT_TRUE(session.waitForEditor("Inserisci la lunghezza del codice: "));
    session.type("3\r");
    ASSERT_TRUE(session.waitFor("Elaborando"));
    session.type("\x1a");
    ASSERT_EQ(session.nextStop(), SIGTSTP);
    session.continueInTheBackground();
    session.type("h\r");
    EXPECT_EQ(session.nextStop(), SIGTTIN);
    EXPECT_TRUE(session.waitFor("Codice generato: "));
    EXPECT_TRUE(sameSettings(before, session.settings()));
    session.bringToTheForeground();
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "g\nh\nx\n");
    EXPECT_TRUE(sameSettings(before, session.settings()));
}

// A history view too long to finish before the test reads it is cut short
// by Ctrl-C: its last line never comes, and the loop asks again.
TEST(AtATerminal, CtrlCStopsALongHistoryView) {
    std::string history;
    for (int i = 0; i < 200000; ++i) {
        history += "voce numero " + std::to_string(i) + "\n";
    }
    Session session(Session::Kind::kTerminal, kUtf8Locale,
                    withFiles({{"function_history.txt", history}}));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("@\r");
    ASSERT_TRUE(session.waitForEditor("Path: "));
    session.type("v\r");
    ASSERT_TRUE(session.waitFor("voce numero 10\r\n"));
    session.type("\x03");
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    EXPECT_EQ(session.output.find("voce numero 199999"), std::string::npos);
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
}

// A view cut by Ctrl-C may have sent the terminal the start of a character
// whose rest the cancel then dropped: that start is dropped too, and never
// comes after the "^C" as Latin-1 letters and C1 controls ("ð" U+009F
// U+0098 for F0 9F 98). The file is one line of four-byte characters after a
// few ASCII bytes; with one, two or three of them at least two of the three
// views have their 64 KiB pieces end inside a character.
TEST(AtATerminal, CtrlCInALongHistoryViewLeavesNoPieceOfACharacter) {
    for (std::size_t ascii = 1; ascii <= 3; ++ascii) {
        SCOPED_TRACE(ascii);
        std::string history(ascii, 'a');
        for (int i = 0; i < (2 << 20); ++i) {
            history += "\xF0\x9F\x98\x80";
        }
        Session session(Session::Kind::kTerminal, kUtf8Locale,
                        withFiles({{"function_history.txt", history + "\n"}}));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("@\r");
        ASSERT_TRUE(session.waitForEditor("Path: "));
        session.type("v\r");
        ASSERT_TRUE(session.waitFor("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
        session.type("\x03");
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        // From the last whole character to the prompt: "^C" and line ends,
        // and perhaps bytes of a character whose write Ctrl-C cut, but no
        // screen form of one, which would start with 0xC2 or 0xC3.
        const std::size_t prompt = session.output.rfind("Cosa vuoi fare?");
        const std::size_t lastWhole = session.output.rfind("\xF0\x9F\x98\x80", prompt) + 4;
        const std::string between = session.output.substr(lastWhole, prompt - lastWhole);
        EXPECT_EQ(between.find_first_of("\xC2\xC3"), std::string::npos) << between;
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// A code or password of the largest length is written a block at a time,
// and Ctrl-C stops it at the next block: the prompt comes back at once
// instead of after two gigabytes.
TEST(AtATerminal, CtrlCStopsALongCodeOrPassword) {
    struct Case {
        const char* command;
        const char* prompt;
    };
    for (const Case& c : {Case{"g\r", "Inserisci la lunghezza del codice: "},
                          Case{"v\r", "Inserire la lunghezza della password: "}}) {
        SCOPED_TRACE(c.command);
        Session session(Session::Kind::kTerminal, kUtf8Locale);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type(c.command);
        ASSERT_TRUE(session.waitFor(c.prompt));
        ASSERT_TRUE(session.waitFor("\x1b[K"));
        session.type("2147483647\r");
        ASSERT_TRUE(session.waitFor("Codice generato: "));
        session.type("\x03");
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// Without the line editor, Ctrl-C is the terminal's own: inside a dialogue
// it cancels the command, which prints nothing more; at the command prompt
// it drops the line and shows "Path: " again.
TEST(AtATerminal, CtrlCWithoutTheEditorCancelsTheDialogueOrTheLine) {
    Session session(Session::Kind::kTerminal, kUtf8Locale, "dumb");
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("a\r");
    ASSERT_TRUE(session.waitFor("Inserisci quanti valori vuoi utilizzare: "));
    session.type("3\r");
    ASSERT_TRUE(session.waitFor("Valore: "));
    session.type("4\x03");
    EXPECT_TRUE(session.waitFor("^C\r\n\r\n\r\n" + std::string(kPrompt)));
    session.type("ab\x03");
    EXPECT_TRUE(session.waitFor("^C\r\nPath: "));
    session.type("h\r");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitFor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "a\nh\nx\n");
    EXPECT_EQ(session.output.find("Errore"), std::string::npos);
}

// A Ctrl-C that comes after the prompt has gone out but before the program
// has begun to wait for the answer shows the prompt again all the same. strace
// holds the program back for a moment after each of its writes, so that the
// Ctrl-C comes in that moment, as it may by chance on a busy machine.
TEST(AtATerminal, ACtrlCBeforeTheWaitForTheAnswerShowsThePromptAgain) {
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const fs::path folder = sandbox::makeTemporaryDirectory("zentrocalc-held-writes-");
    const fs::path program = folder / "zentrocalc";
    // The leak check of a sanitizer build cannot run traced.
    filebytes::writeFile(program, std::string("#!/bin/sh\n") +
                                      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                                      "exec /usr/bin/strace -f -qq -o /dev/null -e trace=write "
                                      "-e inject=write:delay_exit=300000 " +
                                      ZENTROCALC_PROGRAM + " \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
    Session::Options options;
    options.term = "dumb";
    options.program = program.c_str();
    {
        Session session(Session::Kind::kTerminal, kUtf8Locale, options);
        ASSERT_TRUE(session.waitFor(kPrompt));
        session.type("\x03");
        EXPECT_TRUE(session.waitFor("^C\r\nPath: "));
        // In a dialogue it cancels the command.
        session.type("a\r");
        ASSERT_TRUE(session.waitFor("Inserisci quanti valori vuoi utilizzare: "));
        session.type("\x03");
        EXPECT_TRUE(session.waitFor("^C\r\n\r\n\r\n" + std::string(kPrompt)));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
        EXPECT_EQ(session.history(), "a\nx\n");
    }
    fs::remove_all(folder);
}

// A signal that the program's caller ignored (as nohup and trap '' do) stays
// ignored while a line is edited.
TEST(AtATerminal, SignalsTheCallerIgnoredStayIgnored) {
    for (int number : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        Session::Options options;
        options.ignored = {number};
        Session session(Session::Kind::kTerminal, kUtf8Locale, options);
        ASSERT_TRUE(openExpressionDialogue(session));
        session.type("1+2");
        ASSERT_TRUE(session.waitFor("1+2\x1b[K"));
        session.signal(number);
        session.type("\r");
        EXPECT_TRUE(session.waitFor("Risultato: 3\r\n"));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("\x04");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// A stop that comes while a shell command runs lands after it: the command
// (a "clear" that stops its own process group, as Ctrl-Z would) runs to its
// end, and only then does the program stop; continued, it goes on.
TEST(AtATerminal, AStopDuringAShellCommandLandsAfterIt) {
    StubFolder stubs;
    stubs.add("clear", "kill -TSTP 0\n" + stubs.logLine("done"));
    Session::Options options;
    options.path = stubs.path.string();
    Session session(Session::Kind::kTerminal, kUtf8Locale, options);
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("k\r");
    EXPECT_EQ(session.nextStop(), SIGTSTP);
    EXPECT_EQ(stubs.log(), "done\n");
    session.bringToTheForeground();
    EXPECT_TRUE(session.waitFor("Zentrocalc\r\n"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
}

// Continued in the background after Ctrl-Z, the program neither sets the
// terminal nor draws on it: the first thing that stops it again is the read
// of a line typed meanwhile (SIGTTIN), never a change of the settings
// (SIGTTOU). In the foreground again the editor takes that line.
TEST(AtATerminal, ContinuedInTheBackgroundTheProgramTouchesTheTerminalOnlyToRead) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    const struct termios before = session.settingsBeforeTheRun();
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("ab");
    ASSERT_TRUE(session.waitFor("ab"));
    session.type("\x1a");
    ASSERT_EQ(session.nextStop(), SIGTSTP);
    session.continueInTheBackground();
    session.type("c\r");
    EXPECT_EQ(session.nextStop(), SIGTTIN);
    session.bringToTheForeground();
    finishWithTheLine(session, before, "abc");
}

// At a terminal that understands it, the window's title is set with the
// terminal's sequence, the old one pushed first and popped at the end; a
// dumb terminal gets no sequence.
TEST(AtATerminal, TheTitleIsSetAndTheOldOneGivenBack) {
    const std::string push = "\x1b[22;0t";
    const std::string title = "\x1b]0;Zentrocalc\x07";
    const std::string pop = "\x1b[23;0t";
    for (const char* term : {"xterm", "dumb"}) {
        SCOPED_TRACE(term);
        Session session(Session::Kind::kTerminal, kUtf8Locale, term);
        ASSERT_TRUE(session.waitFor(kPrompt));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
        const std::string& output = session.output;
        if (std::strcmp(term, "xterm") == 0) {
            EXPECT_EQ(output.find(push + title + "Zentrocalc\r\n"), 0u);
            EXPECT_EQ(output.size() - output.rfind(pop), pop.size());
            EXPECT_LT(output.find("Ok,sto uscendo..."), output.rfind(pop));
        } else {
            EXPECT_EQ(output.find("\x1b"), std::string::npos);
        }
    }
}

// "helpsite" at a terminal: `open` as always; where it fails, xdg-open,
// started without the terminal; where no opener worked, the address is
// shown.
TEST(AtATerminal, AWebPageOpensWithTheFirstOpenerThatWorksOrShowsItsAddress) {
    struct Case {
        const char* open;     // the stub's exit status, or nullptr for none
        const char* xdgOpen;  // likewise
        const char* log;      // what the stubs recorded
        bool addressShown;
    };
    const std::string address = "https://zentrocalc.example/feedback";
    const Case cases[] = {
        {"0", "0", "open\n", false},
        {"1", "0", "open\nxdg-open notty\n", false},
        {nullptr, "0", "xdg-open notty\n", false},
        {nullptr, "1", "xdg-open notty\n", true},
        {"1", nullptr, "open\n", true},
        {nullptr, nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open ? c.open : "-") + " " + (c.xdgOpen ? c.xdgOpen : "-"));
        StubFolder stubs;
        if (c.open != nullptr) {
            stubs.add("open", "[ \"$1\" = " + address + " ] && " + stubs.logLine("open") + "exit " +
                                  c.open + "\n");
        }
        if (c.xdgOpen != nullptr) {
            // Whether the opener could reach a terminal of its own.
            stubs.add("xdg-open", "[ \"$1\" = " + address + " ] || exit 9\n" +
                                      "if (: </dev/tty) 2>/dev/null || [ -t 0 ]; then " +
                                      stubs.logLine("xdg-open tty") + "else " +
                                      stubs.logLine("xdg-open notty") + "fi\nexit " + c.xdgOpen +
                                      "\n");
        }
        Session::Options options;
        // The stubs alone: none of the machine's own openers may start.
        options.path = stubs.path.string();
        Session session(Session::Kind::kTerminal, kUtf8Locale, options);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("helpsite\r");
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
        EXPECT_EQ(stubs.log(), c.log);
        EXPECT_EQ(session.output.find("Apri questo indirizzo nel browser: " + address + "\r\n") !=
                      std::string::npos,
                  c.addressShown);
    }
}

// Ctrl-C while a shell command runs cancels the command as anywhere else:
// a slow `open` killed by it is not followed by the platform's opener or the
// address, and a slow `clear` by no banner. The stubs say on the terminal when
// they run, so that the Ctrl-C comes while they do.
TEST(AtATerminal, CtrlCDuringAShellCommandCancelsTheCommand) {
    struct Case {
        const char* command;
        const char* stub;
        const char* notShown;
    };
    const Case cases[] = {
        {"helpsite", "open", "Apri questo indirizzo"},
        {"k", "clear", "Premi 'h' per aiuto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        StubFolder stubs;
        // Waits for a line of the terminal, which only Ctrl-C ends here.
        stubs.add(c.stub, "echo lento\nread line\n");
        stubs.add("xdg-open", stubs.logLine("xdg-open") + "exit 0\n");
        Session::Options options;
        options.path = stubs.path.string();
        Session session(Session::Kind::kTerminal, kUtf8Locale, options);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type(std::string(c.command) + "\r");
        ASSERT_TRUE(session.waitFor("lento"));
        session.skipWhatArrived();
        const std::size_t cancelAt = session.output.size();
        session.type("\x03");
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        EXPECT_EQ(session.output.find(c.notShown, cancelAt), std::string::npos);
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
        EXPECT_EQ(session.history(), std::string(c.command) + "\nx\n");
        EXPECT_EQ(stubs.log(), "");
    }
}

// A stub opener (xdg-open) that says when it runs and then waits, failing,
// until the test lets it end: keys and Ctrl-C typed meanwhile land while the
// program waits for it.
class WaitingOpener {
public:
    WaitingOpener() {
        EXPECT_EQ(mkfifo((stubs.path / "go").c_str(), 0600), 0);
        stubs.add("xdg-open", ": > '" + (stubs.path / "started").string() + "'\nread line < '" +
                                  (stubs.path / "go").string() + "'\nexit 1\n");
    }
    Session::Options options() const {
        Session::Options options;
        options.path = stubs.path.string();
        return options;
    }
    bool waitUntilStarted() const {
        for (int i = 0; i < 1000 && !fs::exists(stubs.path / "started"); ++i) {
            usleep(10000);
        }
        return fs::exists(stubs.path / "started");
    }
    void letEnd() const {
        std::ofstream(stubs.path / "go") << "\n";
    }

private:
    StubFolder stubs;
};

// Keys typed while the opener runs are neither echoed nor edited by the
// terminal: they reach the editor at the next prompt, whole. The stub opener
// says when it runs and waits until the test has typed.
TEST(AtATerminal, KeysTypedWhileWorkRunsReachTheEditorWhole) {
    WaitingOpener opener;
    Session session(Session::Kind::kTerminal, kUtf8Locale, opener.options());
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("helpsite\r");
    ASSERT_TRUE(opener.waitUntilStarted());
    session.type("hb\x1b[D");
    opener.letEnd();
    ASSERT_TRUE(session.waitFor("Apri questo indirizzo nel browser: "));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    EXPECT_TRUE(session.waitFor("Path: hb\x1b[K\r\x1b[7C"));
    EXPECT_EQ(session.output.find("hb^[[D"), std::string::npos);
    session.type("\x1b[3~\r");
    EXPECT_TRUE(session.waitFor("Per eseguire una comando"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "helpsite\nh\nx\n");
}

// Ctrl-C while the opener runs cancels the command, with the "^C" that the
// quiet terminal does not echo shown by the program, and neither the address
// nor the page after it.
TEST(AtATerminal, CtrlCWhileTheOpenerRunsShowsItAndCancels) {
    WaitingOpener opener;
    Session session(Session::Kind::kTerminal, kUtf8Locale, opener.options());
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("helpsite\r");
    ASSERT_TRUE(opener.waitUntilStarted());
    session.skipWhatArrived();
    const std::size_t cancelAt = session.output.size();
    session.type("\x03");
    ASSERT_TRUE(session.waitFor("^C\r\n\r\n\r\n" + std::string(kPrompt)));
    ASSERT_TRUE(session.waitFor("\x1b[K"));
    EXPECT_EQ(session.output.find("Apri questo indirizzo", cancelAt), std::string::npos);
    opener.letEnd();
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "helpsite\nx\n");
}

// A paste at the prompt is text in the line until Enter: a pasted "@" and
// "c" clear nothing unseen. Enter then sends the lines one by one, as if
// typed. Bracketed paste is on while the editor holds the terminal and off
// at the end.
TEST(AtATerminal, PastedLinesWaitForEnterAndThenRunOneByOne) {
    Session session(Session::Kind::kTerminal, kUtf8Locale);
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    EXPECT_NE(session.received.find("\x1b[?2004h"), std::string::npos);
    session.type("\x1b[200~@\rc\r\x1b[201~");
    ASSERT_TRUE(session.waitFor("Path: @^Jc^J\x1b[K"));
    EXPECT_EQ(session.output.find("Vuoi vedere"), std::string::npos);
    session.type("\r");
    EXPECT_TRUE(session.waitFor("Vuoi vedere(v) o cancellare(c) la cronologia?"));
    EXPECT_TRUE(session.waitFor("Path: c\x1b[K"));
    EXPECT_TRUE(session.waitFor("Fatto!"));
    ASSERT_TRUE(session.waitForEditor(kPrompt));
    session.type("x\r");
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.history(), "x\n");
    const std::size_t lastOn = session.received.rfind("\x1b[?2004h");
    EXPECT_LT(lastOn, session.received.rfind("\x1b[?2004l"));
}

// Ctrl-C in any dialogue gets one reaction: "^C", its line end and the
// command prompt, with neither the command's message for the read that
// failed nor its next question.
TEST(AtATerminal, CtrlCInADialogueShowsNothingOfTheCommandAfterIt) {
    struct Case {
        std::vector<std::string> answers;  // the command line, then answers
        const char* question;              // where Ctrl-C is typed
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {{"w"}, "Inserire il sesso (M/F): ", {"Inserire l'eta'", "Errore"}},
        {{"a"}, "Inserisci quanti valori vuoi utilizzare: ", {"Errore", "Valore"}},
        {{"i"}, "Info=2", {"Funzione non valida.Riprova"}},
        {{"@"}, "cronologia?", {"Funzione non valida.Riprova"}},
        {{"n", "1"},
         "Inserisci il nome del file di input: ",
         {"Inserisci il nome del file di output"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front());
        Session session(Session::Kind::kTerminal, kUtf8Locale);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        for (const std::string& answer : c.answers) {
            session.type(answer + "\r");
            ASSERT_TRUE(session.waitFor(answer + "\x1b[K"));
        }
        ASSERT_TRUE(session.waitFor(c.question));
        ASSERT_TRUE(session.waitFor("\x1b[K"));
        session.type("\x03");
        const std::size_t typedAt = session.output.size();
        ASSERT_TRUE(session.waitFor("^C\r\n"));
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        const std::string after = session.output.substr(session.output.find("^C\r\n", typedAt) + 4);
        EXPECT_EQ(after.substr(0, 4), "\r\n\r\n") << after;
        for (const std::string& text : c.notShown) {
            EXPECT_EQ(after.find(text), std::string::npos) << text;
        }
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

// Where no browser opens a page, its own text follows the address: through
// $PAGER (split at blanks into a program and its arguments, started without
// a shell), else `less`, else printed, in the screen's character set.
TEST(AtATerminal, APageThatNoBrowserOpensIsShownThroughThePager) {
    struct Case {
        const char* name;
        const char* locale;
        const char* pager;    // $PAGER, or nullptr for none
        bool less;            // a stub less on the search path
        const char* log;      // what the stub pager got: its arguments, then its input's start
        const char* printed;  // the page's text printed on the terminal, if any
    };
    const Case cases[] = {
        {"$PAGER with its words", kUtf8Locale, "pagina -R  -X", true,
         "-R -X\nZentrocalc - Informativa", nullptr},
        {"no $PAGER: less", kUtf8Locale, nullptr, true, "\nZentrocalc - Informativa", nullptr},
        {"a $PAGER that is not there: less", kUtf8Locale, "nessuno", true,
         "\nZentrocalc - Informativa", nullptr},
        {"no pager: printed in UTF-8", kUtf8Locale, nullptr, false, "",
         "Questa \xC3\xA8 l'informativa sulla privacy"},
        {"no pager: printed in Latin-1", "C", nullptr, false, "",
         "Questa \xE8 l'informativa sulla privacy"},
    };
    const std::string address = "https://zentrocalc.example/privacy.md";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StubFolder stubs;
        // A pager that records its arguments and the page's first line.
        const std::string pager = "echo \"$@\" >> '" + (stubs.path / "log").string() +
                                  "'\nIFS= read -r line\necho \"$line\" >> '" +
                                  (stubs.path / "log").string() + "'\n";
        stubs.add("pagina", pager);
        if (c.less) {
            stubs.add("less", pager);
        }
        Session::Options options;
        options.path = stubs.path.string();
        if (c.pager != nullptr) {
            options.environment = {std::string("PAGER=") + c.pager};
        }
        Session session(Session::Kind::kTerminal, c.locale, options);
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("i\r");
        ASSERT_TRUE(session.waitForEditor("Path: "));
        session.type("2\r");
        ASSERT_TRUE(session.waitForEditor("Path: "));
        session.type("1\r");
        ASSERT_TRUE(session.waitFor("Apri questo indirizzo nel browser: " + address + "\r\n"));
        if (c.printed != nullptr) {
            EXPECT_TRUE(session.waitFor("Zentrocalc - Informativa sulla privacy\r\n"));
            EXPECT_TRUE(session.waitFor(c.printed));
        }
        ASSERT_TRUE(session.waitForEditor(kPrompt));
        session.type("x\r");
        EXPECT_EQ(session.exitStatus(), 0);
        EXPECT_EQ(stubs.log(), std::string(c.log) + (c.log[0] != '\0' ? " sulla privacy\n" : ""));
        EXPECT_EQ(session.history(), "i\nx\n");
    }
}

// --- Through pipes ------------------------------------------------------------------

// Each answer is written only after its prompt has arrived: a prompt left in
// the output buffer would stop the session at its deadline.
TEST(ThroughPipes, EveryPromptArrivesBeforeTheProgramWaits) {
    Session session(Session::Kind::kPipes, "C");
    const std::pair<const char*, const char*> steps[] = {
        {"Cosa vuoi fare?\n\nPath: ", "a\n"},
        {"Inserisci quanti valori vuoi utilizzare: ", "2\n"},
        {"Valore: ", "3\n"},
        {"Valore: ", "4\n"},
        {"Risultato: 7\n\nCosa vuoi fare?\n\nPath: ", "@\n"},
        {"Vuoi vedere(v) o cancellare(c) la cronologia?\nPath: ", "v\n"},
        {"a\n@\n\n\nCosa vuoi fare?\n\nPath: ", "5\n"},
        {"Tipo Grafico (es 'Torta'):", "Barre\n"},
        {"Inserisci il titolo del grafico: ", "t\n"},
        {"Inserisci il titolo dell'asse x:", "x\n"},
        {"Inserisci il titolo dell'asse y:", "y\n"},
        {"(o '-1' per finire l'inserimento) :", "3\n"},
        {"Inserisci l'etichetta del dato :", "uno\n"},
        {"(o '-1' per finire l'inserimento) :", "-1\n"},
        {"uno: ***\n\n\nCosa vuoi fare?\n\nPath: ", "x\n"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(session.waitFor(step.first));
        session.type(step.second);
    }
    EXPECT_TRUE(session.waitFor("Ok,sto uscendo...\n\n"));
    EXPECT_EQ(session.exitStatus(), 0);
}

// The state letter of a process, as /proc shows it ('S' while it waits).
char processState(pid_t pid) {
    const std::string stat = filebytes::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// A standard input set not to wait (O_NONBLOCK) that has nothing yet is not
// at its end: the program waits for its commands. They are sent only once
// the program, past its first prompt, sleeps or has ended, so that its first
// read finds nothing whatever the timing.
TEST(ThroughPipes, ANonBlockingInputIsWaitedFor) {
    const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-non-blocking-");
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = dir;
    request.pipes = true;
    request.nonBlockingInput = true;
    sandbox::Running running = sandbox::start(request);
    std::string output;
    char chunk[4096];
    while (output.find("Path: ") == std::string::npos) {
        const ssize_t got = read(running.fromProgram, chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        output.append(chunk, static_cast<std::size_t>(got));
    }
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    for (char state = processState(running.pid); state != 'S' && state != 'Z' && state != '?';
         state = processState(running.pid)) {
        ASSERT_LT(Clock::now(), giveUp) << "the program neither waited nor ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A program that took the empty read for the end may be gone by now: its
    // pipe refuses the bytes instead of ending the test by SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    sandbox::sendInput(running, "h\nx\n");
    sigaction(SIGPIPE, &previous, nullptr);
    close(running.toProgram);
    running.toProgram = -1;
    for (ssize_t got; (got = read(running.fromProgram, chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<std::size_t>(got));
    }
    const sandbox::Result result = sandbox::finish(running);
    fs::remove_all(dir);
    EXPECT_TRUE(sandbox::exitedWith(result, 0)) << sandbox::describeEnd(result);
    EXPECT_NE(output.find("Per eseguire una comando"), std::string::npos) << output;
    const std::string farewell = "Ok,sto uscendo...\n\n";
    EXPECT_TRUE(output.size() > farewell.size() &&
                output.compare(output.size() - farewell.size(), farewell.size(), farewell) == 0)
        << output;
}

// Where standard input is not a terminal, SIGINT ends the program as usual.
TEST(ThroughPipes, CtrlCEndsTheProgram) {
    const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-interrupt-");
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = dir;
    request.pipes = true;
    sandbox::Running running = sandbox::start(request);
    std::string output;
    char chunk[4096];
    while (output.find("Path: ") == std::string::npos) {
        const ssize_t got = read(running.fromProgram, chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        output.append(chunk, static_cast<std::size_t>(got));
    }
    kill(running.pid, SIGINT);
    const sandbox::Result result = sandbox::finish(running);
    fs::remove_all(dir);
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGINT)
        << sandbox::describeEnd(result);
}

// Typed at a terminal with the output going into a pipe (as in
// "zentrocalc | tee copia.txt"), Ctrl-C ends the program: it reaches the
// pipe's reader as well, which is then gone, and a session going on would
// answer unseen.
TEST(ThroughPipes, CtrlCEndsTheProgramWhoseOutputIsAPipeFromATerminal) {
    const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-interrupt-");
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    std::vector<std::string> environment =
        sandbox::cleanedEnvironment(dir, {"PATH=/nonexistent", "TERM=xterm"});
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t program = fork();
    if (program == 0) {
        // A session of its own, with the terminal as its controlling one and
        // its process group in the terminal's foreground.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        for (int fd : {master, slave, output[0], output[1]}) {
            close(fd);
        }
        char* const argv[] = {const_cast<char*>(ZENTROCALC_PROGRAM), nullptr};
        if (chdir(dir.c_str()) == 0) {
            execve(ZENTROCALC_PROGRAM, argv, envp.data());
        }
        _exit(127);
    }
    close(slave);
    close(output[1]);
    std::string shown;
    char chunk[4096];
    while (shown.find("Path: ") == std::string::npos) {
        struct pollfd ready = {output[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, kDeadlineMs), 1);
        const ssize_t got = read(output[0], chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        shown.append(chunk, static_cast<std::size_t>(got));
    }
    ASSERT_EQ(write(master, "\x03", 1), 1);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < kDeadlineMs && ended == 0; waited += 10) {
        ended = waitpid(program, &status, WNOHANG);
        usleep(10000);
    }
    if (ended == 0) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    close(master);
    close(output[0]);
    fs::remove_all(dir);
    EXPECT_EQ(ended, program) << "still running after Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "") << shown;
}

// A chart long enough to cross the ends of standard input's buffer, of the
// output buffer and of the data set's first block many times, labels of
// every length in between: read from a file and written to one, or read and
// written through pipes, it prints the same bytes, and its bars exactly as
// typed.
TEST(ThroughPipes, ALongChartPrintsTheSameBytesFromFilesAndThroughPipes) {
    std::string input = "5\nBarre\ntitolo\nx\ny\n";
    std::string chart =
        "Grafico a barre: titolo\nAsse X: x\nAsse Y: y\n" + std::string(36, '-') + "\n";
    for (int i = 0; i < 8000; ++i) {
        const std::string label =
            "voce " + std::string(static_cast<std::size_t>(i % 23), 'v') + std::to_string(i);
        const int value = i % 41;
        input += std::to_string(value) + "\n" + label + "\n";
        chart += label + ": " + std::string(static_cast<std::size_t>(value), '*') + "\n";
    }
    input += "-1\nx\n";
    const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-long-chart-");
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = dir;
    request.input = input;
    const sandbox::Result fromFiles = sandbox::run(request);

    request.pipes = true;
    sandbox::Running running = sandbox::start(request);
    // The answers go in while the output is read, as a peer at the other
    // end of the pipes would.
    std::thread writer([&running, &input] { sandbox::sendInput(running, input); });
    std::string throughPipes;
    char chunk[65536];
    for (ssize_t got; (got = read(running.fromProgram, chunk, sizeof chunk)) > 0;) {
        throughPipes.append(chunk, static_cast<std::size_t>(got));
    }
    writer.join();
    const sandbox::Result piped = sandbox::finish(running);
    fs::remove_all(dir);

    for (const sandbox::Result* run : {&fromFiles, &piped}) {
        EXPECT_TRUE(sandbox::exitedWith(*run, 0)) << sandbox::describeEnd(*run);
        EXPECT_EQ(run->errors, "");
    }
    EXPECT_NE(fromFiles.output.find(":" + chart + "\n"), std::string::npos);
    EXPECT_TRUE(fromFiles.output == throughPipes)
        << fromFiles.output.size() << " bytes from files, " << throughPipes.size()
        << " through pipes";
}

// A long listing goes out in 64 KiB pieces, not one system call per line:
// counted with strace, where it is installed.
TEST(ThroughPipes, AHistoryViewTakesOneWritePer64KiBOfOutputPlusOnePerPrompt) {
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-writes-");
    std::string history;
    for (int i = 0; i < 20000; ++i) {
        history += "voce numero " + std::to_string(i) + "\n";
    }
    filebytes::writeFile(dir / "function_history.txt", history);
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = dir;
    request.input = "@\nv\nx\n";
    request.prefix = {"/usr/bin/strace", "-qq", "-e",
                      "trace=write",     "-o",  (dir / "trace.txt").string()};
    // The leak check of a sanitizer build cannot run traced.
    request.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    const sandbox::Result run = sandbox::run(request);
    const std::string trace = filebytes::readFile(dir / "trace.txt");
    fs::remove_all(dir);
    ASSERT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run) << run.errors;
    const std::size_t bytes = run.output.size();
    ASSERT_GT(bytes, history.size());
    std::istringstream lines(trace);
    std::size_t writes = 0;
    for (std::string line; std::getline(lines, line);) {
        writes += line.rfind("write(1,", 0) == 0 ? 1 : 0;
    }
    // Three reads, two shell commands and the farewell's pause flush too.
    EXPECT_LE(writes, bytes / 65536 + 1 + 6);
}

}  // namespace
