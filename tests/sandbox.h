// The sandbox in which the whole-program tests and the session fuzzer run the
// built program: a child process in a given working directory, standard input
// from given bytes, a cleaned environment, stub `open` and `clear` first on
// PATH that record how they were called, and a time limit.
#pragma once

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

// Runs the request and waits for it. Safe to call from several threads at
// once.
Result run(const Request& request);

// True when the run ended by itself with exit status code.
bool exitedWith(const Result& result, int code);

// What the wait status says, for failure messages: "exit status 2",
// "killed by signal 11" or "timed out".
std::string describeEnd(const Result& result);

// A fresh, empty directory below the system's temporary folder, whose name
// starts with prefix.
std::filesystem::path makeTemporaryDirectory(const std::string& prefix);

}  // namespace sandbox
