// The command line's parse as a table: each spelling of each option, the
// order in which options and other arguments are read, and every mistake
// with the argument it names. The texts the program then prints are pinned
// by the cases in tests/transcripts/options/.
#include "commandline.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commandline::Action;
using commandline::Reason;

// One accepted command line and the action it must give. The arguments exclude the program's name,
// so an empty list stands for a run with none.
struct ActionCase {
    std::vector<std::string> arguments;
    Action action;
};

// A long option may be cut to a prefix, so "--h" gives help and "--v" the version. Reading stops
// at the first option that decides: "-hx" and "-h --aiuto" are help although what follows would be
// refused alone. An option is found even after another argument, as in "extra --help".
TEST(CommandLineParse, EachSpellingAndOrderGivesItsAction) {
    const ActionCase cases[] = {
        {{}, Action::kSession},
        {{"--"}, Action::kSession},
        {{"--help"}, Action::kHelp},
        {{"-h"}, Action::kHelp},
        {{"--h"}, Action::kHelp},
        {{"--hel"}, Action::kHelp},
        {{"-hx"}, Action::kHelp},
        {{"--version"}, Action::kVersion},
        {{"--v"}, Action::kVersion},
        {{"--vers"}, Action::kVersion},
        {{"--help", "--version"}, Action::kHelp},
        {{"--version", "--help"}, Action::kVersion},
        {{"-h", "--aiuto"}, Action::kHelp},
        {{"extra", "--help"}, Action::kHelp},
    };
    for (const ActionCase& c : cases) {
        // Brackets keep the arguments apart in a failure's trace, and the row with no arguments
        // simply gives an empty text.
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        const auto parsed = commandline::parse(c.arguments);
        // A refused parse ends the whole test here, before the value is dereferenced below; the
        // rows after it are not run.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed.value, c.action);
    }
}

// One refused command line. The culprit is the text the mistake names: the whole long option, but
// only the letter of a short one, so "-xh" gives "x". It is empty where the reason alone tells
// which option was wrong.
struct MistakeCase {
    std::vector<std::string> arguments;
    Reason reason;
    const char* culprit;
};

// Options are judged before other arguments: "extra --aiuto" names "--aiuto", not "extra". After
// "--" nothing is an option, so "-- --help" is refused as an unexpected argument.
TEST(CommandLineParse, TheFirstMistakeIsRefusedWithTheArgumentItNames) {
    const MistakeCase cases[] = {
        {{"--aiuto"}, Reason::kUnknownLongOption, "--aiuto"},
        {{"--aiuto", "--help"}, Reason::kUnknownLongOption, "--aiuto"},
        {{"--helpx"}, Reason::kUnknownLongOption, "--helpx"},
        {{"--x=1"}, Reason::kUnknownLongOption, "--x=1"},
        {{"--=x"}, Reason::kUnknownLongOption, "--=x"},
        {{"-x"}, Reason::kUnknownShortOption, "x"},
        {{"-xh"}, Reason::kUnknownShortOption, "x"},
        {{"-\xE8"}, Reason::kUnknownShortOption, "\xE8"},
        {{"--help=si"}, Reason::kHelpTakesNoArgument, ""},
        {{"--he="}, Reason::kHelpTakesNoArgument, ""},
        {{"--version=1"}, Reason::kVersionTakesNoArgument, ""},
        {{"extra"}, Reason::kUnexpectedArgument, "extra"},
        {{"-"}, Reason::kUnexpectedArgument, "-"},
        {{""}, Reason::kUnexpectedArgument, ""},
        {{"--", "--help"}, Reason::kUnexpectedArgument, "--help"},
        {{"first", "second"}, Reason::kUnexpectedArgument, "first"},
        {{"extra", "--aiuto"}, Reason::kUnknownLongOption, "--aiuto"},
        {{"extra", "--", "--version"}, Reason::kUnexpectedArgument, "extra"},
    };
    for (const MistakeCase& c : cases) {
        // Each row needs at least one argument, since front() on an empty vector is undefined.
        SCOPED_TRACE(c.arguments.front());
        const auto parsed = commandline::parse(c.arguments);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.reason.reason, c.reason);
        EXPECT_EQ(parsed.reason.culprit, c.culprit);
    }
}

// The first number is the status reached so far, the second the output's errno, 0 when the writing
// succeeded.
TEST(CommandLineEnd, AFailedOutputEndsWithStatus1AndOneReportUnlessAMistakeCameFirst) {
    EXPECT_EQ(commandline::endOfRun(0, 0).status, 0);
    EXPECT_EQ(commandline::endOfRun(0, 0).report, "");
    // Status 2 is kept and silences the report, whereas status 1 below still gets one.
    EXPECT_EQ(commandline::endOfRun(2, ENOSPC).status, 2);
    EXPECT_EQ(commandline::endOfRun(2, ENOSPC).report, "");
    EXPECT_EQ(commandline::endOfRun(0, EPIPE).status, 1);
    EXPECT_EQ(commandline::endOfRun(0, EPIPE).report,
              "zentrocalc: impossibile scrivere lo standard output: la pipe e' stata chiusa\n");
    EXPECT_EQ(commandline::endOfRun(1, EIO).status, 1);
    EXPECT_EQ(commandline::endOfRun(1, EIO).report,
              "zentrocalc: impossibile scrivere lo standard output: errore di input/output\n");
    // A number with no wording of its own is shown as it is.
    EXPECT_EQ(commandline::systemErrorInWords(12345), "errore di sistema 12345");
}

}  // namespace
