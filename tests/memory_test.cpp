// Unit tests of the command history in a temporary working directory: the file, the view's
// duplication, clearing, a file that cannot be opened, a full file system and a memory limit.
#include "memory.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "sanitizers.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::runWithConsole;
using testsupport::writeFile;

const char* const kHeading = "\nCronologia delle funzioni: \n\n";

class History : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        memoryh::function_history.clear();
        memoryh::file_copies.clear();
    }
    void TearDown() override {
        memoryh::function_history.clear();
        memoryh::file_copies.clear();
        TempDirTest::TearDown();
    }
    static std::string view() {
        return runWithConsole([] {
            memoryh::load_history();
            memoryh::print_history();
        });
    }
};

TEST_F(History, FirstLineCreatesTheFileAndLinesAreKeptByteForByte) {
    memoryh::insert_function("a");
    memoryh::insert_function("");
    memoryh::insert_function("x \r");
    EXPECT_EQ(readFile(memoryh::history_file), "a\n\nx \r\n");
    EXPECT_EQ(memoryh::function_history, (std::vector<std::string>{"a", "", "x \r"}));
}

TEST_F(History, AViewShowsThisRunThenTheWholeFileAndGrowsEachTime) {
    writeFile(memoryh::history_file, "L1\nL2\n");
    memoryh::insert_function("a");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "a\n@\nL1\nL2\na\n@\n");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "a\n@\nL1\nL2\na\n@\n@\nL1\nL2\na\n@\n@\n");
}

// A last line without a newline still shows as a line, and the next entry
// starts on a line of its own instead of being glued to it.
TEST_F(History, AFileWithoutAFinalNewlineGetsOneBeforeTheNextLine) {
    writeFile(memoryh::history_file, "L1\nearlier entry");
    EXPECT_EQ(view(), std::string(kHeading) + "L1\nearlier entry\n");
    memoryh::insert_function("k");
    EXPECT_EQ(readFile(memoryh::history_file), "L1\nearlier entry\nk\n");
}

// The list keeps a view's copy of the file by its length and digest; once
// another run has rewritten the file, that copy is gone rather than wrong.
TEST_F(History, ACopyOfARewrittenFileShowsNothing) {
    writeFile(memoryh::history_file, "L1\n");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "@\nL1\n@\n");
    writeFile(memoryh::history_file, "other\n");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "@\n@\nother\n@\n");
}

TEST_F(History, ClearEmptiesListAndFile) {
    memoryh::insert_function("a");
    memoryh::clear_history();
    EXPECT_TRUE(memoryh::function_history.empty());
    EXPECT_EQ(readFile(memoryh::history_file), "");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "@\n@\n");
}

TEST_F(History, MissingFileViewsAsTheListAlone) {
    EXPECT_EQ(view(), kHeading);
}

// A directory in the file's place cannot be opened, even by root: every
// operation must still do its in-memory part and report nothing.
TEST_F(History, UnwritableFileIsSilent) {
    std::filesystem::create_directory(memoryh::history_file);
    const std::string printed = runWithConsole([] {
        memoryh::insert_function("a");
        memoryh::load_history();
        memoryh::clear_history();
        memoryh::insert_function("b");
        memoryh::print_history();
    });
    EXPECT_EQ(printed, std::string(kHeading) + "b\n");
    EXPECT_TRUE(std::filesystem::is_directory(memoryh::history_file));
}

// Runs body in a child process and returns its exit status; 77 means that
// the child could not set up what the test needs.
int inChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;  // an exception must not run the rest of the tests here
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kCannotSetUp = 77;

// A long line after "earlier" that fits only in part where the file cannot
// grow is taken back whole; the short line after it still fits. setUp, run in
// a child process, makes the room; false when this machine does not allow it.
std::string appendPastTheEndOfRoom(const std::filesystem::path& dir,
                                   const std::function<bool()>& setUp) {
    const int status = inChild([&] {
        if (!setUp()) {
            return kCannotSetUp;
        }
        writeFile(memoryh::history_file, "earlier\n");
        memoryh::insert_function(std::string(6000, 'b'));
        memoryh::insert_function("a");
        writeFile(dir / "result", readFile(memoryh::history_file));
        return 0;
    });
    return status == kCannotSetUp ? "cannot set up"
           : status == 0          ? readFile(dir / "result")
                                  : "child ended with status " + std::to_string(status);
}

// A file system with one page, the file's own: a private mount namespace with
// a small tmpfs, which needs root or a container that allows it.
TEST_F(History, AnAppendThatCannotBeWrittenWholeIsTakenBack) {
    const std::filesystem::path full = dir / "full";
    std::filesystem::create_directory(full);
    const std::string result = appendPastTheEndOfRoom(dir, [&] {
        return unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") == 0 && chdir(full.c_str()) == 0;
    });
    if (result == "cannot set up") {
        GTEST_SKIP() << "no private mount namespace with a small tmpfs here";
    }
    EXPECT_EQ(result, "earlier\na\n");
}

// A file-size limit: the write past it fails instead of ending the run.
TEST_F(History, AnAppendPastAFileSizeLimitIsTakenBack) {
    const std::string result = appendPastTheEndOfRoom(dir, [] {
        const rlimit limit{4096, 4096};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    EXPECT_EQ(result, "earlier\na\n");
}

#ifndef ZENTROCALC_ADDRESS_SANITIZER
// How much address space the process holds now, in bytes.
rlim_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            rlim_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}
#endif

// A line that the list has no room for under an address-space limit: the
// program neither aborts nor loses the line from the file.
TEST_F(History, NoRoomInMemoryIsSilent) {
#ifdef ZENTROCALC_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const std::string line(8 << 20, 'a');
    const int status = inChild([&] {
        const rlim_t limit = addressSpaceInUse() + (2 << 20);
        const rlimit tight{limit, limit};
        if (limit == 2 << 20 || setrlimit(RLIMIT_AS, &tight) != 0) {
            return kCannotSetUp;
        }
        memoryh::insert_function(line);
        return memoryh::function_history.empty() ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(memoryh::history_file), line + "\n");
#endif
}

}  // namespace
