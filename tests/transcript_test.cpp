// Transcript tests: each *.case file below the cases folder runs the built
// program in a fresh temporary directory, inside the sandbox (stub `open` and
// `clear` first on PATH, a cleaned environment, a time limit), and checks
// what it printed and left behind; case_files.h describes the format. Every
// run must exit with the expected status (0 unless the case says otherwise)
// and write nothing to standard error unless the case says what.
//
// The program run is the test build's quick program, linked with short
// pauses; ZENTROCALC_TEST_PROGRAM names another, such as the program
// that is installed, with its real pauses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_files.h"
#include "file_bytes.h"
#include "sandbox.h"

namespace fs = std::filesystem;

using casefiles::Case;
using casefiles::Section;
using filebytes::readFile;
using filebytes::writeFile;

namespace {

constexpr double kRunTimeLimitSeconds = 40;

bool byteMatches(const std::string& expected, const std::vector<bool>& anyByte,
                 const std::string& actual, std::size_t at) {
    if (at < anyByte.size() && anyByte[at]) {
        return actual[at] != '\n';
    }
    return expected[at] == actual[at];
}

void expectSameBytes(const std::string& what, const std::string& expected,
                     const std::string& actual, const std::vector<bool>& anyByte = {}) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() &&
           byteMatches(expected, anyByte, actual, at)) {
        ++at;
    }
    if (at == expected.size() && at == actual.size()) {
        return;
    }
    const std::size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << what << " differs at byte " << at << " (expected " << expected.size()
                  << " bytes, got " << actual.size() << ")\n--- expected from byte " << from
                  << ":\n"
                  << casefiles::visible(expected.substr(from, 240)) << "\n--- actual from byte "
                  << from << ":\n"
                  << casefiles::visible(actual.substr(from, 240));
}

// The request that every section of the case but the inputs describes.
sandbox::Request requestFor(const Case& testCase, const fs::path& dir) {
    sandbox::Request request;
    request.program = casefiles::programUnderTest(ZENTROCALC_PROGRAM);
    request.directory = dir;
    request.timeLimitSeconds = kRunTimeLimitSeconds;
    request.shellRecorder = ZENTROCALC_SHELL_RECORDER;
    for (const Section& section : testCase.sections) {
        if (section.kind == "unstubbed") {
            request.unstubbed.push_back(section.name);
        } else if (section.kind == "given") {
            writeFile(dir / section.name, section.content);
        } else if (section.kind == "given-dir") {
            fs::create_directories(dir / section.name);
        } else if (section.kind == "environment") {
            for (const std::string& variable : filebytes::splitLines(section.content)) {
                request.environment.push_back(variable);
            }
        }
    }
    return request;
}

std::vector<const Section*> sectionsOf(const Case& testCase, const std::string& kind) {
    std::vector<const Section*> found;
    for (const Section& section : testCase.sections) {
        if (section.kind == kind) {
            found.push_back(&section);
        }
    }
    return found;
}

int expectedStatus(const Case& testCase) {
    for (const Section& section : testCase.sections) {
        if (section.kind == "status") {
            return std::stoi(section.content);
        }
    }
    return 0;
}

void checkRun(const Case& testCase, const sandbox::Result& run, const fs::path& dir) {
    ASSERT_FALSE(run.timedOut) << "the program did not end within " << kRunTimeLimitSeconds << " s";
    EXPECT_TRUE(sandbox::exitedWith(run, expectedStatus(testCase))) << sandbox::describeEnd(run);
    bool commandsChecked = false;
    bool errorsChecked = false;
    for (const Section& section : testCase.sections) {
        if (section.kind == "output") {
            expectSameBytes("standard output", section.content, run.output, section.anyByte);
        } else if (section.kind == "errors") {
            errorsChecked = true;
            expectSameBytes("standard error", section.content, run.errors);
        } else if (section.kind == "commands") {
            commandsChecked = true;
            expectSameBytes("stub commands", section.content, run.commands);
        } else if (section.kind == "shell") {
            expectSameBytes("strings passed to the shell", section.content, run.shellCommands);
        } else if (section.kind == "file") {
            EXPECT_TRUE(fs::exists(dir / section.name)) << section.name << " is missing";
            expectSameBytes("file " + section.name, section.content, readFile(dir / section.name));
        } else if (section.kind == "absent") {
            EXPECT_FALSE(fs::exists(dir / section.name)) << section.name << " should not exist";
        }
    }
    if (!errorsChecked) {
        EXPECT_EQ(run.errors, "") << "standard error must stay empty";
    }
    if (!commandsChecked) {
        expectSameBytes("stub commands", "", run.commands);
    }
}

class Transcript : public testing::TestWithParam<fs::path> {};

TEST_P(Transcript, Run) {
    const Case testCase = casefiles::readCase(GetParam(), ZENTROCALC_CASES);
    bool haveOutput = false;
    for (const Section& section : testCase.sections) {
        haveOutput = haveOutput || section.kind == "output";
    }
    ASSERT_TRUE(haveOutput) << "a case needs an output section";
    // Every input is run with every set of arguments; a case with none of
    // either runs once with no input and no arguments.
    std::vector<const Section*> inputs = sectionsOf(testCase, "input");
    std::vector<const Section*> argumentSets = sectionsOf(testCase, "arguments");
    const Section none;
    if (inputs.empty()) {
        inputs.push_back(&none);
    }
    if (argumentSets.empty()) {
        argumentSets.push_back(&none);
    }
    for (const Section* input : inputs) {
        for (const Section* arguments : argumentSets) {
            SCOPED_TRACE("input \"" + input->name + "\", arguments \"" + arguments->name + "\"");
            const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-case-");
            sandbox::Request request = requestFor(testCase, dir);
            request.input = input->content;
            request.arguments = filebytes::splitLines(arguments->content);
            checkRun(testCase, sandbox::run(request), dir);
            if (!HasFailure()) {
                fs::remove_all(dir);
            } else {
                std::cerr << "kept " << dir << " for inspection\n";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript,
                         testing::ValuesIn(casefiles::findCases(ZENTROCALC_CASES)),
                         [](const testing::TestParamInfo<fs::path>& param) {
                             return casefiles::caseName(param.param, ZENTROCALC_CASES);
                         });

}  // namespace
