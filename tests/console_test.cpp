// Unit tests of the console conventions, with standard input read from a string.
#include "console.h"

#include <gtest/gtest.h>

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

TEST(Console, LineEndsAndMarker) {
    EXPECT_EQ(runWithConsole([] {
                  console::lineEnd(2);
                  console::printPath();
                  console::printInputError();
              }),
              "\n\nPath: \nErrore\n");
}

}  // namespace
