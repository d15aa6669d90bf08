// Unit tests of the command history in a temporary working directory: the file, the view's
// duplication, clearing, a file that cannot be opened or only written, a full file system, a
// memory limit, the file changed by others between views, control characters shown visibly and a
// stream that refuses bytes.
#include "memory.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>

#include "sanitizers.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::RefusingBuffer;
using testsupport::runWithConsole;
using testsupport::writeFile;

const char* const kHeading = "\nCronologia delle funzioni: \n\n";

class History : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        memoryh::forget_list();
    }
    void TearDown() override {
        memoryh::forget_list();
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

// Between two views the file changed otherwise than by this run's appends
// (and then by one of this run's): its identity differs from the one the
// copy of the first view knows, and that copy shows only when the file
// still starts with its bytes. The file's time is set apart by hand, so that
// a change within one tick of the file system's clock still shows as one.
TEST_F(History, ACopyShowsAgainOnlyWhileTheFileStartsWithItsBytes) {
    struct Case {
        const char* what;
        const char* fileThen;
        const char* copyShown;
    };
    const Case cases[] = {
        {"another run appended", "L1\n@\nother\n", "L1\n@\n"},
        {"rewritten, the same size", "L2\n@\n", ""},
        {"cleared and written again", "@\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memoryh::forget_list();
        writeFile(memoryh::history_file, "L1\n");
        memoryh::insert_function("@");
        EXPECT_EQ(view(), std::string(kHeading) + "@\nL1\n@\n");
        writeFile(memoryh::history_file, c.fileThen);
        const timespec times[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, memoryh::history_file.c_str(), times, 0), 0);
        memoryh::insert_function("k");
        EXPECT_EQ(view(), std::string(kHeading) + "@\n" + c.copyShown + "k\n" + c.fileThen + "k\n");
    }
}

// Another run may clear and refill the file between a load and its view:
// the copy, never shown, then shows the file's first bytes only where they
// end at one of its line ends, so that the view holds whole lines of one
// state of the file, and nothing otherwise.
TEST_F(History, ACopyRefilledBeforeItsViewShowsOnlyWholeLines) {
    struct Case {
        const char* what;
        const char* atTheLoad;
        const char* atTheView;
        const char* copyShown;
    };
    const Case cases[] = {
        {"cleared, refilled with longer lines", "L1\nL2\n", "longer line\nmore\n", ""},
        {"cleared, refilled with lines ending where the copy did", "L1\nL2\n", "abcde\nfg\n",
         "abcde\n"},
        {"another run appended", "L1\nL2\n", "L1\nL2\nx\n", "L1\nL2\n"},
        {"another run appended after a last line without a newline", "L1\nL2", "L1\nL2\nx\n",
         "L1\nL2\n"},
        {"cleared, refilled with as many bytes", "L1\nL2\n", "abcdef", "abcdef\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memoryh::forget_list();
        writeFile(memoryh::history_file, c.atTheLoad);
        const std::string shown = runWithConsole([&c] {
            memoryh::load_history();
            writeFile(memoryh::history_file, c.atTheView);
            const timespec times[2] = {{1000, 0}, {1000, 0}};
            utimensat(AT_FDCWD, memoryh::history_file.c_str(), times, 0);
            memoryh::print_history();
        });
        EXPECT_EQ(shown, std::string(kHeading) + c.copyShown);
    }
}

// At a terminal the view shows control characters instead of sending them:
// C0 as ^X, DEL as ^?, C1 as <XX>; the line end, the tab and every other
// byte (Latin-1 letters, UTF-8, the lead byte of an encoded C1) as they are.
// In both forms a copy of the file and the run's own lines alike; as they
// are, every byte.
TEST_F(History, AtATerminalControlCharactersAreShownVisibly) {
    const std::string line = std::string(
        "\x1b]0;titolo\x07\t\x9b"
        "2J\x00\x7f\x80\x9f\xa0\xe8\xc2\x9b\r",
        24);
    const std::string shown = "^[]0;titolo^G\t<9B>2J^@^?<80><9F>\xa0\xe8\xc2<9B>^M";
    writeFile(memoryh::history_file, line + "\n");
    memoryh::insert_function(line);
    memoryh::load_history();
    std::ostringstream visible;
    EXPECT_TRUE(memoryh::printHistory(visible, memoryh::Shown::kControlsVisible));
    EXPECT_EQ(visible.str(), std::string(kHeading) + shown + "\n" + shown + "\n" + shown + "\n");
    std::ostringstream asTheyAre;
    EXPECT_TRUE(memoryh::printHistory(asTheyAre, memoryh::Shown::kAsTheyAre));
    EXPECT_EQ(asTheyAre.str(), std::string(kHeading) + line + "\n" + line + "\n" + line + "\n");
}

// At a UTF-8 terminal a valid character passes whole, though its bytes from
// 0x80 to 0x9F would each be shown as <XX> byte by byte ("日" is E6 97 A5,
// "É" C3 89); what makes no character, or an encoded C1 control, is shown by
// the byte rule, so that no byte from 0x80 to 0x9F reaches the terminal on
// its own. A character may straddle two chunks of the file; one cut short
// by the line end stays cut.
TEST_F(History, AtAUtf8TerminalCharactersAreShownWhole) {
    struct Case {
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1b[1m\xe6\x97\xa5\xe6\x9c\xac \xc3\x89 \xf0\x9f\x98\x80\x7f\xe8",
         "^[[1m\xe6\x97\xa5\xe6\x9c\xac \xc3\x89 \xf0\x9f\x98\x80^?\xe8"},
        {"\xc2\x9b"
         "2J\xe6\x97[\x9b\xa5",
         "\xc2<9B>2J\xe6<97>[<9B>\xa5"},
        {"\xed\xa0\x80\xf4\x90\x80\x80", "\xed\xa0<80>\xf4<90><80><80>"},
        {"fine \xe6\x97", "fine \xe6<97>"},
        {std::string(64 * 1024 - 1, 'a') + "\xe6\x97\xa5",
         std::string(64 * 1024 - 1, 'a') + "\xe6\x97\xa5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.substr(0, 40));
        memoryh::forget_list();
        writeFile(memoryh::history_file, c.line + "\n");
        memoryh::insert_function(c.line);
        memoryh::load_history();
        std::ostringstream visible;
        EXPECT_TRUE(memoryh::printHistory(visible, memoryh::Shown::kControlsVisibleInUtf8));
        EXPECT_EQ(visible.str(),
                  std::string(kHeading) + c.shown + "\n" + c.shown + "\n" + c.shown + "\n");
    }
}

// A view of a large file into a stream that fails after its first block
// stops there and says so, in every form.
TEST_F(History, AViewStopsAtTheFirstBlockItsStreamRefuses) {
    std::string history;
    while (history.size() < (4u << 20)) {
        history += "voce\x1b\n";
    }
    writeFile(memoryh::history_file, history);
    memoryh::load_history();
    memoryh::load_history();
    for (const auto shown : {memoryh::Shown::kAsTheyAre, memoryh::Shown::kControlsVisible,
                             memoryh::Shown::kControlsVisibleInUtf8}) {
        RefusingBuffer buffer(100000);
        std::ostream out(&buffer);
        const auto printed = memoryh::printHistory(out, shown);
        ASSERT_FALSE(printed);
        EXPECT_EQ(printed.reason, memoryh::Reason::kOutputFailed);
        EXPECT_EQ(buffer.offeredAfterRefusing, 0u);
    }
}

TEST_F(History, ClearEmptiesListAndFile) {
    memoryh::insert_function("a");
    memoryh::clear_history();
    EXPECT_TRUE(memoryh::function_history.empty());
    EXPECT_EQ(readFile(memoryh::history_file), "");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "@\n@\n");
}

// A view after a clear shows nothing from before it: not this run's lines,
// not the file's, and not a copy of the file that an earlier view read, even
// when the file holds the same bytes again by the next view.
TEST_F(History, AViewAfterAClearShowsNothingFromBeforeIt) {
    writeFile(memoryh::history_file, "old\n");
    memoryh::insert_function("@");
    EXPECT_EQ(view(), std::string(kHeading) + "@\nold\n@\n");
    memoryh::clear_history();
    memoryh::insert_function("old");
    memoryh::insert_function("@");
    ASSERT_EQ(readFile(memoryh::history_file), "old\n@\n");
    EXPECT_EQ(view(), std::string(kHeading) + "old\n@\nold\n@\n");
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
int inChild(const std::function<int()>& body);

constexpr int kCannotSetUp = 77;

// A file that may be written but not read is still appended to, without the
// check of its last byte. Root may read any file, so a root run becomes
// nobody in a child process first. The test reads the file back only after
// giving itself the read permission again, which its owner may do.
TEST_F(History, AFileThatCanBeWrittenButNotReadIsStillAppendedTo) {
    writeFile(memoryh::history_file, "earlier\n");
    ASSERT_EQ(chmod(memoryh::history_file.c_str(), 0222), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const int status = inChild([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return kCannotSetUp;
        }
        memoryh::insert_function("a");
        return 0;
    });
    if (status == kCannotSetUp) {
        GTEST_SKIP() << "cannot become another user here";
    }
    ASSERT_EQ(status, 0);
    ASSERT_EQ(chmod(memoryh::history_file.c_str(), 0644), 0);
    EXPECT_EQ(readFile(memoryh::history_file), "earlier\na\n");
}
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
