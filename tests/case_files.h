// Reading the whole-program test data: transcript case files and bad-input
// files. The transcript harness runs them; the session fuzzer replays their
// inputs as seeds.
//
// A case file is a few sections, each opened by a header line:
//   --- input [NAME]     what is typed on standard input; a file may hold
//                        several named inputs, each one run checked against
//                        the same sections (a table of inputs sharing one
//                        expected outcome)
//   --- arguments [NAME] the program's command-line arguments, one a line;
//                        several named sets make a table like the inputs
//                        (every input runs with every set)
//   --- output           the exact standard output expected
//   --- errors           the exact standard error expected (when absent: it
//                        must stay empty)
//   --- status           the expected exit status (when absent: 0)
//   --- commands         the stub commands run, one "open ARGS" or "clear" a
//                        line (when absent: none may run)
//   --- shell            the exact strings passed to the system's shell, one a
//                        line (when absent: not checked)
//   --- given NAME       a file that exists before the run
//   --- given-dir NAME   a directory that exists before the run
//   --- file NAME        a file's exact content after the run
//   --- history          the same, for the history file
//   --- absent NAME      a file that must not exist after the run
//   --- unstubbed NAME   no stub for the command NAME: the system's own one,
//                        or none, runs
//   --- environment      variables set for the run, one NAME=VALUE a line,
//                        over the cleaned environment (whose locale is
//                        LC_ALL=C)
// Text before the first header describes the case. A section holds every
// line between its header and the next one, each with its newline; a line
// ending in \c loses its newline, and \xHH stands for the byte HH. In an
// output section \. matches any single byte but a newline, for output that
// is random by design (it still pins the length). A line "@include NAME"
// stands for the content of NAME.inc in the cases folder.
//
// A bad-input file holds one run a line: "|" stands for a line end and \xHH
// for a byte, and "x" is typed after it. The run must print the message of
// the last "@expect" line before it ("Errore" when there is none). Lines
// starting with "#" are comments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace casefiles {

struct Section {
    std::string kind;
    std::string name;
    std::string content;
    // For an output section: true where content holds a \. (any byte but a
    // newline); empty when there is none.
    std::vector<bool> anyByte;
};

struct Case {
    std::filesystem::path path;
    std::vector<Section> sections;
};

// The name of the history file that the program keeps in its directory.
extern const char* const kHistoryFile;

// Reads a case file; includes are looked up in casesFolder.
Case readCase(const std::filesystem::path& path, const std::filesystem::path& casesFolder);

// Every *.case file below the folder, sorted.
std::vector<std::filesystem::path> findCases(const std::filesystem::path& casesFolder);

// The case's path below the folder, without extension, with every byte but
// letters and digits turned into "_".
std::string caseName(const std::filesystem::path& path, const std::filesystem::path& casesFolder);

struct BadInput {
    std::string name;      // "FILE.TYPED", TYPED being what is typed, sanitised
    std::string expected;  // the message the run must print
    std::string input;     // the whole standard input, "x" line included
};

// Every run of every *.txt file in the folder, files in name order.
std::vector<BadInput> readBadInputs(const std::filesystem::path& badInputsFolder);

// A name for what a line types that test runners take as it is: letters,
// digits and "." stay, a few signs become words ("-" minus, "+" plus, ","
// comma...), and every other run of bytes becomes one "_".
std::string sanitisedName(const std::string& typed);

// Shows bytes that a terminal would hide (\n, \xHH), so that a failing
// comparison is legible.
std::string visible(const std::string& text);

// The program that the whole-program tests run: the one ZENTROCALC_TEST_PROGRAM
// names when set, else builtDefault.
std::string programUnderTest(const char* builtDefault);

}  // namespace casefiles
