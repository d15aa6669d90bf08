// Whole-program tests of the history file: the built program runs in a fresh
// directory under a time limit, with the history file in states that a run
// meets outside the happy path: another run appending at the same time, a
// FIFO or a symbolic link in its place, and a large file viewed under a
// memory limit.
//
// The runner below is this file's own: a fork, an exec with standard input
// and output redirected to files, a process group ended at the time limit. It
// can give way to the sandbox runner that the transcript harness shares.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const char* const kHistoryFile = "function_history.txt";
const std::string kHeading = "\nCronologia delle funzioni: \n\n";
constexpr int kTimeLimitSeconds = 20;

struct Started {
    pid_t pid = -1;
    fs::path files;  // where its standard input, output and error are kept
};

struct Result {
    bool inTime = false;
    int status = -1;
    std::string output;
    std::string errors;
};

// Starts the program in workDir with input as its standard input; limit, when
// given, runs in the child just before the program starts.
Started startProgram(const fs::path& workDir, const fs::path& files, const std::string& input,
                     const std::function<void()>& limit = {}) {
    fs::create_directories(files);
    writeFile(files / "stdin", input);
    Started run{-1, files};
    const std::string in = (files / "stdin").string();
    const std::string out = (files / "stdout").string();
    const std::string err = (files / "stderr").string();
    run.pid = fork();
    if (run.pid == 0) {
        setpgid(0, 0);
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (limit) {
            limit();
        }
        execl(ZENTROCALC_PROGRAM, ZENTROCALC_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(run.pid, run.pid);
    return run;
}

// Waits for the run until the time limit, then ends its whole process group.
Result finishProgram(const Started& run) {
    Result result;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) {
            result.inTime = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = readFile(run.files / "stdout");
    result.errors = readFile(run.files / "stderr");
    return result;
}

// A run must end on its own, with status 0 and nothing on standard error.
void expectCleanEnd(const Result& result) {
    EXPECT_TRUE(result.inTime) << "the program did not end within " << kTimeLimitSeconds << " s";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// "" when the lists are equal, else where they part, shortened: the lines
// here are thousands of bytes long.
std::string firstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
    const auto shortened = [](const std::string& line) {
        return "\"" + line.substr(0, 40) + "\" (" + std::to_string(line.size()) + " bytes)";
    };
    for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        if (i >= actual.size()) {
            return "line " + std::to_string(i) + " missing: " + shortened(expected[i]);
        }
        if (i >= expected.size()) {
            return "line " + std::to_string(i) + " extra: " + shortened(actual[i]);
        }
        if (expected[i] != actual[i]) {
            return "line " + std::to_string(i) + ": expected " + shortened(expected[i]) + ", got " +
                   shortened(actual[i]);
        }
    }
    return "";
}

class HistoryFile : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        work = dir / "run";
        fs::create_directory(work);
    }
    fs::path work;
};

// Two runs in one directory, each typing long and short command lines at the
// same time: every line reaches the file whole and in its run's order.
TEST_F(HistoryFile, TwoRunsAppendingAtOnceKeepEveryLineWhole) {
    const int kLines = 1000;
    std::vector<std::string> typed[2];
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < kLines; ++i) {
            const std::string tag = "riga" + std::to_string(run) + "-" + std::to_string(i);
            typed[run].push_back(i % 2 ? tag + std::string(5000, 'a') : tag);
        }
    }
    const Started first = startProgram(work, dir / "first", joinLines(typed[0]) + "x\n");
    const Started second = startProgram(work, dir / "second", joinLines(typed[1]) + "x\n");
    expectCleanEnd(finishProgram(first));
    expectCleanEnd(finishProgram(second));

    std::vector<std::string> stored[3];  // the first run's, the second's, the rest
    for (const std::string& line : splitLines(readFile(work / kHistoryFile))) {
        const bool ofFirst = line.rfind("riga0-", 0) == 0;
        const bool ofSecond = line.rfind("riga1-", 0) == 0;
        stored[ofFirst ? 0 : ofSecond ? 1 : 2].push_back(line);
    }
    EXPECT_EQ(firstDifference(typed[0], stored[0]), "");
    EXPECT_EQ(firstDifference(typed[1], stored[1]), "");
    EXPECT_EQ(firstDifference({"x", "x"}, stored[2]), "");
}

// A history file that is not a regular file is neither waited on, nor
// followed, nor created through: the run ends as usual, a view shows this
// run's lines only, a clear reports done, and what stands in the file's
// place, and beyond it, is as it was.
TEST_F(HistoryFile, OnlyARegularFileIsUsed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& place, const fs::path& outside)> make;
        bool outsideExists;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& place, const fs::path&) { mkfifo(place.c_str(), 0600); },
         false},
        {"a link to a file outside",
         [](const fs::path& place, const fs::path& outside) {
             writeFile(outside, "not the history\n");
             fs::create_symlink(outside, place);
         },
         true},
        {"a link to nothing outside",
         [](const fs::path& place, const fs::path& outside) { fs::create_symlink(outside, place); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path caseDir = dir / std::to_string(&c - cases.data());
        const fs::path place = caseDir / "run" / kHistoryFile;
        const fs::path outside = caseDir / "outside.txt";
        fs::create_directories(caseDir / "run");
        c.make(place, outside);
        const fs::file_status before = fs::symlink_status(place);

        const Result result =
            finishProgram(startProgram(caseDir / "run", caseDir, "riga\n@\nv\n@\nc\nx\n"));
        expectCleanEnd(result);
        EXPECT_NE(result.output.find(kHeading + "riga\n@\n\n"), std::string::npos);
        EXPECT_NE(result.output.find("Fatto!"), std::string::npos);
        EXPECT_EQ(fs::symlink_status(place).type(), before.type());
        EXPECT_EQ(fs::exists(outside), c.outsideExists);
        if (c.outsideExists) {
            EXPECT_EQ(readFile(outside), "not the history\n");
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define ZENTROCALC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTROCALC_ADDRESS_SANITIZER 1
#endif
#endif

// "@" of a 40 MiB history with 32 MiB of address space in all: the view is
// printed byte for byte, and the run neither aborts nor holds the file.
TEST_F(HistoryFile, AViewOfALargeHistoryFitsInASmallMemory) {
#ifdef ZENTROCALC_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    std::string history;
    for (int i = 0; history.size() < (40u << 20); ++i) {
        history += std::to_string(i) + std::string(4000, 'a') + "\n";
    }
    writeFile(work / kHistoryFile, history);
    const Result result = finishProgram(startProgram(work, dir, "@\nv\nx\n", [] {
        const rlimit limit{32u << 20, 32u << 20};
        setrlimit(RLIMIT_AS, &limit);
    }));
    expectCleanEnd(result);
    EXPECT_NE(result.output.find(kHeading + "@\n" + history + "@\n\n"), std::string::npos);
#endif
}

}  // namespace
