// Unit tests of the console conventions, with standard input read from a string.
#include "console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "test_support.h"

namespace {

using testsupport::runWithConsole;

TEST(ReadWholeLineNumber, ReportsEndOfInputAfterAFailedRead) {
    bool clean = true;
    bool ended = false;
    runWithConsole(
        [&] {
            int value = 0;
            clean = console::readWholeLineNumber(value);
            ended = console::inputEnded();
        },
        "abc");
    EXPECT_FALSE(clean);
    EXPECT_TRUE(ended);
}

TEST(ReadWholeLineNumber, ABadLineIsNotTheEndOfInput) {
    bool ended = true;
    runWithConsole(
        [&] {
            int value = 0;
            console::readWholeLineNumber(value);
            ended = console::inputEnded();
        },
        "abc\n5\n");
    EXPECT_FALSE(ended);
}

// A decimal where a whole number is read fails that read; a blank, a line
// end or the end of input after the number keeps it. What is left unread
// shows where the next read starts.
TEST(ReadLeadingInteger, ADecimalPointOrCommaRightAfterTheNumberFailsTheRead) {
    struct Row {
        const char* input;
        bool read;
        std::int32_t value;
        const char* unread;
    };
    const Row rows[] = {
        {"4.4\n", false, 4, ".4\n"},
        {"4,\n", false, 4, ",\n"},
        {"-3,5 7\n", false, -3, ",5 7\n"},
        {"4.\n", false, 4, ".\n"},
        {"4 .5\n", true, 4, " .5\n"},
        {"  12\n", true, 12, "\n"},
        {"4", true, 4, ""},
        {"4x\n", true, 4, "x\n"},
    };
    for (const Row& row : rows) {
        bool read = !row.read;
        std::int32_t value = 0;
        std::string unread;
        runWithConsole(
            [&] {
                read = console::readLeadingNumber(value);
                EXPECT_EQ(std::cin.fail(), !row.read) << row.input;
                std::cin.clear();
                unread.assign(std::istreambuf_iterator<char>(std::cin), {});
            },
            row.input);
        EXPECT_EQ(read, row.read) << row.input;
        EXPECT_EQ(value, row.value) << row.input;
        EXPECT_EQ(unread, row.unread) << row.input;
    }
}

TEST(Console, LineEndsAndMarker) {
    EXPECT_EQ(runWithConsole([] {
                  console::lineEnd(2);
                  console::printPath();
                  console::printInputError();
              }),
              "\n\nPath: \nErrore\n");
}

}  // namespace
