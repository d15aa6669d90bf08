// The sandbox in which the whole-program tests and the session fuzzer run the
// built program: a child process in a given working directory and a process
// group of its own, standard input from given bytes (or a pipe), a cleaned
// environment, every signal at its default, stub `open` and `clear` first on
// PATH that record how they were called, optional resource limits and
// command prefix, and a time limit that ends the whole group.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {

struct Request {
    std::string program;                 // path of the program to run
    std::vector<std::string> arguments;  // after the program's name
    std::string input;                   // the whole of standard input
    std::filesystem::path directory;     // working directory and HOME; must exist
    // NAME=VALUE entries added to the cleaned environment (PATH, HOME,
    // LC_ALL=C and any sanitizer settings of the caller); a later entry with
    // the same name wins.
    std::vector<std::string> environment;
    // Commands among "open" and "clear" that get no stub: the system's own
    // one runs, or none.
    std::vector<std::string> unstubbed;
    double timeLimitSeconds = 40;
    // When not empty: the shell recorder library (shell_recorder.cpp), which
    // is then preloaded to record the exact strings passed to `system`.
    std::string shellRecorder;
    // Words run before the program, which then comes as their last argument
    // (for example setpriv to run as another user, or strace); the first
    // is an absolute path.
    std::vector<std::string> prefix;
    // Resource limits (soft and hard alike) set in the child just before the
    // exec; a limit that cannot be set makes the child exit with status 125.
    struct Limit {
        int resource;  // RLIMIT_AS, RLIMIT_FSIZE, ...
        rlim_t value;
    };
    std::vector<Limit> limits;
    // True: standard input and output are pipes that the caller writes and
    // reads while the program runs (Running's toProgram and fromProgram),
    // and input is not used. Standard error still goes to a file.
    bool pipes = false;
    // True: standard input's file is set not to wait (O_NONBLOCK), as a
    // caller that shares it may leave it.
    bool nonBlockingInput = false;
};

struct Result {
    std::string output;     // standard output
    std::string errors;     // standard error
    int status = -1;        // wait status, as waitpid gives it
    bool timedOut = false;  // killed, with all it started, at the time limit
    // One line per stub call: the command's name, then a blank and its
    // arguments joined by blanks when it had any.
    std::string commands;
    // With a shell recorder: every string passed to `system`, one a line.
    std::string shellCommands;
};

// A run that start has begun and finish has not yet collected.
struct Running {
    pid_t pid = -1;        // the child, leader of its own process group
    int toProgram = -1;    // with pipes: the program's standard input
    int fromProgram = -1;  // with pipes: the program's standard output
    // The sandbox's own files and the deadline, for finish.
    std::filesystem::path root;
    std::chrono::steady_clock::time_point deadline;
};

// Starts the request without waiting for it; finish must follow, once.
// Throws std::runtime_error when the sandbox cannot be made or the process
// cannot start; the child exits with 126 when it cannot enter the directory
// or open its streams, 127 when the exec fails. Safe to call from several
// threads at once.
Running start(const Request& request);

// With pipes: writes bytes to the program's standard input, all of them or
// up to the first write that fails (the program has gone).
void sendInput(const Running& running, const std::string& bytes);

// What the run has written to standard output so far ("" with pipes).
std::string outputSoFar(const Running& running);

// Ends the run's whole process group at once (SIGKILL); finish then
// returns without waiting for the deadline.
void endGroup(const Running& running);

// Waits for the run until its deadline, then ends its whole process group;
// returns what it did and removes the sandbox's own files. With pipes, it
// closes both ends first and Result::output is "" (the caller read it).
Result finish(Running& running);

// Starts the request and finishes it. Throws as start does.
Result run(const Request& request);

// True when the run ended by itself with exit status code.
bool exitedWith(const Result& result, int code);

// What the wait status says, for failure messages: "exit status 2",
// "killed by signal 11" or "timed out".
std::string describeEnd(const Result& result);

// The whole environment of a run: nothing of the caller's but the sanitizer
// settings, PATH=/usr/bin:/bin, HOME=home and LC_ALL=C, then the additions
// (NAME=VALUE; a later entry with the same name wins). For runners that
// cannot use start, such as one under a pseudo-terminal.
std::vector<std::string> cleanedEnvironment(const std::filesystem::path& home,
                                            const std::vector<std::string>& additions);

// A fresh, empty directory below the system's temporary folder, whose name
// starts with prefix. Throws std::runtime_error when it cannot be made.
std::filesystem::path makeTemporaryDirectory(const std::string& prefix);

}  // namespace sandbox
