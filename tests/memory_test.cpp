// Unit tests of the command history in a temporary working directory: the file, the view's
// duplication, clearing, and a file that cannot be opened.
#include "memory.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    }
    void TearDown() override {
        memoryh::function_history.clear();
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

TEST_F(History, ALastLineWithoutNewlineStillLoads) {
    writeFile(memoryh::history_file, "L1\nL2");
    memoryh::load_history();
    EXPECT_EQ(memoryh::function_history, (std::vector<std::string>{"L1", "L2"}));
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

}  // namespace
