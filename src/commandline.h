// The program's command line: what its arguments ask for, the help and
// version texts, and the status the run ends with. The program is
// interactive; its only options are the two that every command-line tool
// answers, -h/--help and --version. Nothing here prints: main writes what
// these functions return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace commandline {

// What a valid command line asks for.
enum class Action { kSession, kHelp, kVersion };

// Why a command line is refused.
enum class Reason {
    kUnknownLongOption,       // culprit: the whole argument, "=value" included
    kUnknownShortOption,      // culprit: the letter, one byte
    kHelpTakesNoArgument,     // "--help=..." under any start of its name
    kVersionTakesNoArgument,  // "--version=..." likewise
    kUnexpectedArgument,      // culprit: the first argument that is no option
};

// A refused command line: the reason and the argument it names.
struct Mistake {
    Reason reason = Reason::kUnexpectedArgument;
    std::string culprit;
};

// Parses the arguments after the program's name, as command-line tools do:
// options are read in order, wherever they stand among other arguments, and
// the first of --help and --version, or the first mistake, decides; a long
// option may be shortened to any unique start ("--h", "--vers"); "-xh" is a
// cluster of short options; after "--" nothing is an option. Arguments that
// are no option refuse the command line once every option has been read.
// Failure: the first mistake met.
outcome::Result<Action, Mistake> parse(const std::vector<std::string>& arguments);

// What standard error says for a mistake: the mistake, the usage line and
// where the help is, each line ended.
std::string mistakeReport(const Mistake& mistake);

// The help, ending with where to report problems and the home page; site is
// the maker's web site, with no trailing slash.
std::string helpText(std::string_view site);

// The name and version, the copyright line and the licence terms, in the
// words of the COPYRIGHT file.
std::string versionText(std::string_view site);

// How a run ends: its exit status, and what standard error then says (empty
// for nothing).
struct End {
    int status = 0;
    std::string report;
};

// A run whose standard output could not be written, all of it or a part
// (outputError is the error number of the first failed write, 0 for none),
// says so once and ends with status 1, as does a session that could not read
// its input (status 1 already); a mistake on the command line keeps its 2 and
// says nothing more.
End endOfRun(int status, int outputError);

// The reason of a failed write of standard output or read of standard
// input, in words.
std::string systemErrorInWords(int error);

}  // namespace commandline
