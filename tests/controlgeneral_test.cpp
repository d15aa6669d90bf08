// Unit tests of the input checks, with standard input read from a string.
#include "controlgeneral.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testsupport::runWithConsole;

TEST(IsOneorWord, AcceptsAtMostOneCharacterAndNoBlank) {
    struct Row {
        const char* text;
        bool expected;
    };
    // Length is counted in bytes: "\xE8" passes as one, while "\xC3\xA8", a single letter in
    // UTF-8, is two and fails. A lone space is refused, but a tab passes.
    const Row rows[] = {
        {"", true},     {"a", true},    {"#", true},   {" ", false},
        {"ab", false},  {"a b", false}, {"\t", true},  {"\xC3\xA8", false},
        {"\xE8", true}, {" x", false},  {"x ", false}, {"helpsite", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(controlgeneral::isOneorWord(row.text), row.expected) << '"' << row.text << '"';
    }
}

// Reads an int (or a double) from input, runs the check, then reads the next
// line to show where the check left standard input.
struct CheckOutcome {
    bool clean;
    std::string nextLine;
};

template <typename Number>
CheckOutcome checkAfterRead(const std::string& input) {
    // The marker stays when getline fails, as after "12", where the input has already ended.
    CheckOutcome outcome{false, "<none>"};
    runWithConsole(
        [&] {
            Number value{};
            std::cin >> value;
            // The argument is 0 for every row, so the verdict has to come from what the read just
            // left in std::cin.
            outcome.clean = controlgeneral::isNumber(0);
            std::string line;
            // getline takes nothing while the fail bit is set, so getting "next" after "abc" also
            // shows that the check cleared the failed read.
            if (std::getline(std::cin, line))
                outcome.nextLine = line;
        },
        input);
    return outcome;
}

TEST(IsNumber, TrueOnlyForACleanNumberAndAlwaysFinishesTheLine) {
    struct Row {
        const char* input;
        bool clean;
        const char* nextLine;
    };
    // An int read of "12.5" stops at the point and leaves ".5"; 2147483648 is one past the largest
    // 32-bit int, so the read itself fails.
    const Row rows[] = {
        {"12\nnext\n", true, "next"},
        {"12abc\nnext\n", false, "next"},
        {"12 \nnext\n", false, "next"},
        {"   12\nnext\n", true, "next"},
        {"abc\nnext\n", false, "next"},
        {"12.5\nnext\n", false, "next"},
        {"2147483648\nnext\n", false, "next"},
        {"\n\n7\nnext\n", true, "next"},
        {"12", true, "<none>"},
        {"", false, "<none>"},
    };
    for (const Row& row : rows) {
        const CheckOutcome outcome = checkAfterRead<int>(row.input);
        EXPECT_EQ(outcome.clean, row.clean) << row.input;
        EXPECT_EQ(outcome.nextLine, row.nextLine) << row.input;
    }
}

// As a double, "12.5" is read whole, leaving just the line end.
TEST(IsNumber, ADecimalIsCleanWhenReadAsDouble) {
    EXPECT_TRUE(checkAfterRead<double>("12.5\n").clean);
}

}  // namespace
