// Whole-program tests of the history file: the built program runs in the
// sandbox (a fresh directory, a time limit), with the history file in states
// that a run meets outside the happy path: another run appending at the same
// time, a FIFO or a symbolic link in its place, and a large file viewed under
// a memory limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "sanitizers.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;

const char* const kHistoryFile = "function_history.txt";
const std::string kHeading = "\nCronologia delle funzioni: \n\n";
constexpr double kTimeLimitSeconds = 20;

sandbox::Request programIn(const fs::path& workDir, const std::string& input) {
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = workDir;
    request.input = input;
    request.timeLimitSeconds = kTimeLimitSeconds;
    return request;
}

// A run must end on its own, with status 0 and nothing on standard error.
void expectCleanEnd(const sandbox::Result& result) {
    EXPECT_FALSE(result.timedOut) << "the program did not end within " << kTimeLimitSeconds << " s";
    EXPECT_TRUE(sandbox::exitedWith(result, 0)) << sandbox::describeEnd(result);
    EXPECT_EQ(result.errors, "");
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
    sandbox::Running first = sandbox::start(programIn(work, joinLines(typed[0]) + "x\n"));
    sandbox::Running second = sandbox::start(programIn(work, joinLines(typed[1]) + "x\n"));
    expectCleanEnd(sandbox::finish(first));
    expectCleanEnd(sandbox::finish(second));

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

        const sandbox::Result result =
            sandbox::run(programIn(caseDir / "run", "riga\n@\nv\n@\nc\nx\n"));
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
    sandbox::Request request = programIn(work, "@\nv\nx\n");
    request.limits = {{RLIMIT_AS, rlim_t{32} << 20}};
    const sandbox::Result result = sandbox::run(request);
    expectCleanEnd(result);
    EXPECT_NE(result.output.find(kHeading + "@\n" + history + "@\n\n"), std::string::npos);
#endif
}

// A stack of 128 KiB runs bash, python and grep: "@" runs there too, as it
// keeps its buffers off the stack, with a history longer than its block.
TEST_F(HistoryFile, AViewRunsUnderASmallStack) {
    std::string history;
    for (int i = 0; history.size() < (1u << 20); ++i) {
        history += std::to_string(i) + std::string(100, 'a') + "\n";
    }
    writeFile(work / kHistoryFile, history);
    sandbox::Request request = programIn(work, "@\nv\nx\n");
    request.limits = {{RLIMIT_STACK, rlim_t{128} << 10}};
    const sandbox::Result result = sandbox::run(request);
    expectCleanEnd(result);
    EXPECT_NE(result.output.find(kHeading + "@\n" + history + "@\n\n"), std::string::npos);
}

}  // namespace
