// Unit tests of the console conventions, with standard input read from a string.
#include "console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "held_reads.h"
#include "test_support.h"

namespace {

using testsupport::runWithConsole;

TEST(ReadWholeLineNumber, ReportsEndOfInputAfterAFailedRead) {
    console::Read read = outcome::done<console::Reason>();
    runWithConsole(
        [&] {
            int value = 0;
            read = console::readWholeLineNumber(value);
        },
        "abc");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason, console::Reason::kEnded);
}

TEST(ReadWholeLineNumber, ABadLineIsRefusedAndIsNotTheEndOfInput) {
    console::Read read = outcome::done<console::Reason>();
    runWithConsole(
        [&] {
            int value = 0;
            read = console::readWholeLineNumber(value);
        },
        "abc\n5\n");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason, console::Reason::kRefused);
}

// The answer rule of a leading number read: a blank, a line end or the end
// of input after the number keeps it; anything glued to it fails the read.
// Where a decimal is read, what the stream reads as one number is one. What
// is left unread shows where the next read starts.
template <typename Number>
struct LeadingRow {
    const char* input;
    bool read;
    Number value;
    const char* unread;
};

template <typename Number>
void expectLeadingReads(const std::vector<LeadingRow<Number>>& rows) {
    for (const LeadingRow<Number>& row : rows) {
        bool read = !row.read;
        Number value = 0;
        std::string unread;
        runWithConsole(
            [&] {
                read = console::readLeadingNumber(value).ok();
                EXPECT_EQ(std::cin.fail(), !row.read) << row.input;
                std::cin.clear();
                unread.assign(std::istreambuf_iterator<char>(std::cin), {});
            },
            row.input);
        EXPECT_EQ(read, row.read) << row.input;
        if (row.read) {
            EXPECT_EQ(value, row.value) << row.input;
        }
        EXPECT_EQ(unread, row.unread) << row.input;
    }
}

TEST(ReadLeadingNumber, AWholeNumberStandsOnlyBeforeABlankALineEndOrTheEnd) {
    expectLeadingReads<std::int32_t>({
        {"4\n", true, 4, "\n"},
        {"  12\n", true, 12, "\n"},
        {"4", true, 4, ""},
        {"3 10\n", true, 3, " 10\n"},
        {"4\t5\n", true, 4, "\t5\n"},
        {"4 .5\n", true, 4, " .5\n"},
        {"-7\n", true, -7, "\n"},
        {"4.4\n", false, 0, ".4\n"},
        {"4,\n", false, 0, ",\n"},
        {"-3,5 7\n", false, 0, ",5 7\n"},
        {"1e3\n", false, 0, "e3\n"},
        {"0x10\n", false, 0, "x10\n"},
        {"5kg\n", false, 0, "kg\n"},
        {"7+3\n", false, 0, "+3\n"},
        {"5\r\n", false, 0, "\r\n"},
    });
}

TEST(ReadLeadingNumber, ADecimalIsWhatTheStreamReadsAsOneNumber) {
    expectLeadingReads<double>({
        {"2.5\n", true, 2.5, "\n"},
        {"1e3\n", true, 1000, "\n"},
        {"-.5 x\n", true, -0.5, " x\n"},
        {"175\n", true, 175, "\n"},
        {"1.000.000\n", false, 0, ".000\n"},
        {"2,5\n", false, 0, ",5\n"},
        {"70kg\n", false, 0, "kg\n"},
        {"0x10\n", false, 0, "x10\n"},
    });
}

// An operand may be followed at once by the operator that the dialogue
// names, and by nothing else glued to it.
TEST(ReadLeadingNumber, AnOperandMayBeFollowedAtOnceByAnOperator) {
    for (const char* input : {"7+3\n", "7/3\n", "7 x\n"}) {
        std::int32_t value = 0;
        bool read = false;
        runWithConsole([&] { read = console::readLeadingNumber(value, "+-*/").ok(); }, input);
        EXPECT_TRUE(read) << input;
        EXPECT_EQ(value, 7) << input;
    }
    std::int32_t value = 0;
    bool read = true;
    runWithConsole([&] { read = console::readLeadingNumber(value, "+-*/").ok(); }, "7x3\n");
    EXPECT_FALSE(read);
}

// The end of a dialogue drops the rest of its last line: true only when that
// rest holds nothing but blanks. The next line is never touched.
TEST(FinishAnswerLine, DropsTheRestOfTheLineAndSaysWhetherItWasBlank) {
    struct Row {
        const char* input;
        bool blank;
        const char* unread;
    };
    const Row rows[] = {
        {"\nnext\n", true, "next\n"},
        {" \t \nnext\n", true, "next\n"},
        {"", true, ""},
        {"  ", true, ""},
        {" 4\nnext\n", false, "next\n"},
        {" x\nnext\n", false, "next\n"},
        {"\r\nnext\n", false, "next\n"},
        {" NaCl", false, ""},
    };
    for (const Row& row : rows) {
        bool blank = !row.blank;
        std::string unread;
        runWithConsole(
            [&] {
                blank = console::finishAnswerLine().ok();
                std::cin.clear();
                unread.assign(std::istreambuf_iterator<char>(std::cin), {});
            },
            row.input);
        EXPECT_EQ(blank, row.blank) << row.input;
        EXPECT_EQ(unread, row.unread) << row.input;
    }
}

// Once the input has ended nothing is read: at a terminal, a read here would
// wait for a new line.
TEST(FinishAnswerLine, ReadsNothingOnceTheInputHasEnded) {
    std::string unread;
    runWithConsole(
        [&] {
            std::cin.setstate(std::ios::eofbit);
            EXPECT_TRUE(console::finishAnswerLine());
            std::cin.clear();
            unread.assign(std::istreambuf_iterator<char>(std::cin), {});
        },
        "next\n");
    EXPECT_EQ(unread, "next\n");
}

// The key and the formula: more than blanks after the word makes the whole
// answer, as typed, what the dialogue judges; blanks alone are dropped.
TEST(ReadLastWord, KeepsTheRestOfTheLineOnlyWhenItHoldsMoreThanBlanks) {
    struct Row {
        const char* input;
        const char* answer;
    };
    const Row rows[] = {
        {"H2O\nnext\n", "H2O"},
        {"  H2O \t\nnext\n", "H2O"},
        {"H2O NaCl\nnext\n", "H2O NaCl"},
        {"la mia chiave\nnext\n", "la mia chiave"},
        {"H2O", "H2O"},
    };
    for (const Row& row : rows) {
        std::string answer;
        std::string next;
        runWithConsole(
            [&] {
                EXPECT_TRUE(console::readLastWord(answer)) << row.input;
                std::getline(std::cin, next);
            },
            row.input);
        EXPECT_EQ(answer, row.answer) << row.input;
        EXPECT_EQ(next, std::string(row.input).find("next") != std::string::npos ? "next" : "")
            << row.input;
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

// The reads in place give what the stream's reads give, in every piece size
// of the held bytes: the forms they take (whole, and cut by the end of the
// held bytes), the forms next to them that only the stream may read (a 16th
// digit, a tenth in an int, a point, an exponent, a sign alone, glued text,
// a carriage return), and the end of input.
// The pair compared: console::takeHeldNumber and the held line, through the
// buffer read in place, against std::cin's own reads, through a buffer that
// the console leaves to the stream.
TEST(ReadsInPlace, GiveWhatTheStreamsReadsGive) {
    const char* const inputs[] = {
        "5\n",
        "  -0\nnext\n",
        "+7\n",
        "007\n",
        "\v\f\r\n\t 42\n",
        "999999999\n",
        "2147483647\n",
        "-2147483649\n",
        "123456789012345\n",
        "1234567890123456\n",
        "5 \n",
        "5\t6\n",
        "5\r\n",
        "5",
        "-\n",
        "- 5\n",
        "1e3\n",
        "5.\n",
        ".5\n",
        "0x10\n",
        "7+3\n",
        "etichetta 1\n12\n",
        "\n\n",
        "",
        "riga senza fine",
    };
    const char* const scripts[] = {"Dl", "Il", "dfl", "ifl", "ofl", "lD", "LLL", "DDD", "wWl"};
    for (const char* input : inputs) {
        for (const char* script : scripts) {
            for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                            std::size_t{5}, std::size_t{1000}}) {
                EXPECT_EQ(heldreads::runScript(script, input, piece, true),
                          heldreads::runScript(script, input, piece, false))
                    << "input \"" << input << "\", reads " << script << ", pieces of " << piece;
            }
        }
    }
}

// What a whole-line read of a double leaves for the program to see (its
// outcome, the value, the stream's state, what it printed, what it left
// unread), with the input handed out in pieces through the buffer read in
// place.
template <typename ReadDouble>
std::string seenAfterRead(ReadDouble read, const std::string& input, std::size_t piece) {
    heldreads::PiecedInput& buffer = heldreads::heldInput();
    buffer.reset(input, piece);
    return heldreads::seenThrough(buffer, [&read] {
        double value = 7.25;
        const console::Read outcome = read(value);
        return heldreads::outcomeOf(outcome) + heldreads::decimal(value) + ' ' +
               heldreads::stateOf(std::cin) + ' ';
    });
}

// The read that also gives the number's text takes and refuses what the
// double's whole-line read does, leaving everything as it does, and gives
// the characters of the number as typed, white space before it left out.
TEST(ReadWholeLineNumberWithText, ReadsAsTheDoubleReadAndGivesTheNumberAsTyped) {
    struct Row {
        const char* input;
        const char* text;  // nullptr where the answer is refused
    };
    const Row rows[] = {
        {"30\n", "30"},
        {"  -3630\nnext\n", "-3630"},
        {"\n\n\t\v1e20\n", "1e20"},
        {".5\n", ".5"},
        {"+179.9999999999\n", "+179.9999999999"},
        {"1.5E3", "1.5E3"},
        {"5.\n", "5."},
        {"007\n", "007"},
        {"1e-400\n", "1e-400"},
        {"1e400\n", nullptr},
        {"30 gradi\n", nullptr},
        {"5 \n", nullptr},
        {"1e\n", nullptr},
        {"1,5\n", nullptr},
        {"0x10\n", nullptr},
        {"-\n7\n", nullptr},
        {"abc\n", nullptr},
        {"", nullptr},
        {"\n\n", nullptr},
    };
    for (const Row& row : rows) {
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1000}}) {
            std::string text = "before";
            const std::string withText = seenAfterRead(
                [&](double& value) { return console::readWholeLineNumber(value, text); }, row.input,
                piece);
            const std::string plain =
                seenAfterRead([](double& value) { return console::readWholeLineNumber(value); },
                              row.input, piece);
            EXPECT_EQ(withText, plain) << row.input << ", pieces of " << piece;
            if (row.text != nullptr) {
                EXPECT_EQ(withText.substr(0, 1), "1") << row.input;
                EXPECT_EQ(text, row.text) << row.input << ", pieces of " << piece;
            } else {
                EXPECT_EQ(withText.substr(0, 1), "0") << row.input;
            }
        }
    }
}

// Digits grouped by blanks, as a locale may read them.
struct BlankGroups : std::numpunct<char> {
    char do_thousands_sep() const override {
        return ' ';
    }
    std::string do_grouping() const override {
        return "\3";
    }
};

// A stream set otherwise than by default reads otherwise: its reads are left
// to it. Each setting makes a number that the reads in place would take
// differ from the stream's.
TEST(ReadsInPlace, LeaveAStreamSetOtherwiseToItsOwnReads) {
    struct Row {
        const char* input;
        std::string (*run)(const char* input, bool inPlace);
    };
    const Row rows[] = {
        {"1 234\n",
         [](const char* input, bool inPlace) {
             std::cin.imbue(std::locale(std::locale::classic(), new BlankGroups));
             std::string seen = heldreads::runScript("il", input, 1000, inPlace);
             std::cin.imbue(std::locale::classic());
             return seen;
         }},
        {"  5\n",
         [](const char* input, bool inPlace) {
             std::cin.unsetf(std::ios::skipws);
             std::string seen = heldreads::runScript("Dl", input, 1000, inPlace);
             std::cin.setf(std::ios::skipws);
             return seen;
         }},
        {"10\n",
         [](const char* input, bool inPlace) {
             std::cin >> std::hex;
             std::string seen = heldreads::runScript("Il", input, 1000, inPlace);
             std::cin >> std::dec;
             return seen;
         }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.run(row.input, true), row.run(row.input, false)) << row.input;
    }
}

// The writes give the stream's bytes and state, whatever the stream's
// settings and however its buffer takes them.
// The pair compared: console::printText, lineEnd and printOnNewLine, which
// write to the buffer themselves, against std::cout's insertion and put.
TEST(PrintText, WritesWhatTheStreamsInsertionWrites) {
    struct Refusing : std::streambuf {};  // no room: every byte is refused
    struct Setting {
        const char* name;
        void (*apply)(std::ostream& out);
    };
    const Setting settings[] = {
        {"default", [](std::ostream&) {}},
        {"padded", [](std::ostream& out) { out.width(12); }},
        {"unit buffered", [](std::ostream& out) { out.setf(std::ios::unitbuf); }},
        {"failed", [](std::ostream& out) { out.setstate(std::ios::failbit); }},
    };
    for (const Setting& setting : settings) {
        for (const bool refusing : {false, true}) {
            std::string written[2];
            std::ios::iostate state[2];
            for (int way = 0; way < 2; ++way) {
                std::ostringstream into;
                Refusing refuse;
                std::streambuf* const old = std::cout.rdbuf(
                    refusing ? static_cast<std::streambuf*>(&refuse) : into.rdbuf());
                setting.apply(std::cout);
                if (way == 0) {
                    console::printText("Path: ");
                    console::lineEnd(2);
                } else {
                    std::cout << "Path: ";
                    std::cout.put('\n');
                    std::cout.put('\n');
                }
                state[way] = std::cout.rdstate();
                std::cout.rdbuf(old);
                std::cout.clear();
                std::cout.width(0);
                std::cout.unsetf(std::ios::unitbuf);
                written[way] = into.str();
            }
            EXPECT_EQ(written[0], written[1]) << setting.name << (refusing ? ", refused" : "");
            EXPECT_EQ(state[0], state[1]) << setting.name << (refusing ? ", refused" : "");
        }
    }
}

}  // namespace
