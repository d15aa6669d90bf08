// Whole-program tests of what the shell around the program sees: the exit
// status and the one message when standard output cannot be written (a full
// device, a reader that went away, no standard output at all), and the
// character set of --help and --version under the locale. The texts
// themselves are pinned by the cases in tests/transcripts/options/; here
// they are read from there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "case_files.h"
#include "file_bytes.h"
#include "sandbox.h"
#include "sanitizers.h"

namespace fs = std::filesystem;

namespace {

// Where the program's standard output goes.
enum class Output { kFullDevice, kClosedPipe, kNone };

constexpr const char* kShell = "/bin/sh";

sandbox::Request requestIn(const fs::path& dir, const std::vector<std::string>& arguments,
                           const std::string& input) {
    sandbox::Request request;
    request.program = casefiles::programUnderTest(ZENTROCALC_PROGRAM);
    request.directory = dir;
    request.arguments = arguments;
    request.input = input;
    request.timeLimitSeconds = 20;
    return request;
}

// Runs the program with its standard output sent where output says; the
// shell in front only redirects and then becomes the program.
sandbox::Result runWithOutput(sandbox::Request request, Output output) {
    if (output == Output::kFullDevice) {
        request.prefix = {kShell, "-c", "exec \"$0\" \"$@\" >/dev/full"};
    } else if (output == Output::kNone) {
        request.prefix = {kShell, "-c", "exec \"$0\" \"$@\" >&-"};
    }
    if (output != Output::kClosedPipe) {
        return sandbox::run(request);
    }
    // The reader is gone before the program writes its first byte.
    const std::string input = request.input;
    request.pipes = true;
    sandbox::Running running = sandbox::start(request);
    close(running.fromProgram);
    running.fromProgram = -1;
    sandbox::sendInput(running, input);
    return sandbox::finish(running);
}

std::string failedOutputMessage(const std::string& reason) {
    return "zentrocalc: impossibile scrivere lo standard output: " + reason + "\n";
}

class InAFreshDirectory : public testing::Test {
protected:
    void SetUp() override {
        dir_ = sandbox::makeTemporaryDirectory("zentrocalc-command-line-");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }
    fs::path dir_;
};

struct FailedOutputCase {
    const char* what;
    std::vector<std::string> arguments;
    Output output;
    const char* reason;
};

// The options print and leave; the output's failure is theirs alike.
TEST_F(InAFreshDirectory, OptionsWhoseOutputCannotBeWrittenEndWithOneMessageAndStatus1) {
    const FailedOutputCase cases[] = {
        {"help to a full device",
         {"--help"},
         Output::kFullDevice,
         "spazio esaurito sul dispositivo"},
        {"version to a full device",
         {"--version"},
         Output::kFullDevice,
         "spazio esaurito sul dispositivo"},
        {"help to a closed pipe", {"-h"}, Output::kClosedPipe, "la pipe e' stata chiusa"},
        {"version with no output", {"--version"}, Output::kNone, "lo standard output e' chiuso"},
    };
    for (const FailedOutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        const sandbox::Result run = runWithOutput(requestIn(dir_, c.arguments, ""), c.output);
        EXPECT_TRUE(sandbox::exitedWith(run, 1)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, failedOutputMessage(c.reason));
        EXPECT_FALSE(fs::exists(dir_ / casefiles::kHistoryFile));
    }
}

// A session whose output fails runs every command it is given: the cipher
// writes its file, the history records every command line, and only then
// does the run end, with one message and status 1.
TEST_F(InAFreshDirectory, ASessionWhoseOutputFailsStillRunsItsCommandsAndEndsWithStatus1) {
    const FailedOutputCase cases[] = {
        {"to a full device", {}, Output::kFullDevice, "spazio esaurito sul dispositivo"},
        {"to a closed pipe", {}, Output::kClosedPipe, "la pipe e' stata chiusa"},
        {"with no output", {}, Output::kNone, "lo standard output e' chiuso"},
        {"after -- to a full device",
         {"--"},
         Output::kFullDevice,
         "spazio esaurito sul dispositivo"},
    };
    const std::string commands = "a\n2\n3\n4\nn\n1\nin.txt out.txt\nchiave\nx\n";
    for (const FailedOutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / casefiles::kHistoryFile);
        fs::remove(dir_ / "out.txt");
        filebytes::writeFile(dir_ / "in.txt", "testo");
        const sandbox::Result run = runWithOutput(requestIn(dir_, c.arguments, commands), c.output);
        EXPECT_TRUE(sandbox::exitedWith(run, 1)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, failedOutputMessage(c.reason));
        EXPECT_EQ(filebytes::readFile(dir_ / casefiles::kHistoryFile), "a\nn\nx\n");
        EXPECT_EQ(fs::file_size(dir_ / "out.txt"), 5u) << "the cipher wrote no output";
    }
}

// A standard input that cannot be read (a directory) is not an ordinary end
// of input: the run says so before its farewell and ends with status 1.
TEST_F(InAFreshDirectory, AStandardInputThatCannotBeReadIsReportedWithStatus1) {
    sandbox::Request request = requestIn(dir_, {}, "");
    request.prefix = {kShell, "-c", "exec \"$0\" <."};
    const sandbox::Result run = sandbox::run(request);
    EXPECT_TRUE(sandbox::exitedWith(run, 1)) << sandbox::describeEnd(run);
    EXPECT_EQ(run.errors, "");
    const std::string expected =
        "Cosa vuoi fare?\n\nPath: \n\n"
        "Errore: impossibile leggere lo standard input: \xE8 una cartella\n\n"
        "Ok,sto uscendo...\n\n";
    EXPECT_TRUE(
        run.output.size() > expected.size() &&
        run.output.compare(run.output.size() - expected.size(), expected.size(), expected) == 0)
        << run.output;
}

// Under an address-space limit too small to start, the program says so and
// ends with status 1 instead of aborting. The limits are tried upwards from
// one where the system cannot even load it (status 127, before any of its
// code runs) to one where the session runs; at each, it must do one of the
// three, and at least one must give the message. The steps of 16 KiB are
// finer than the band just above loading where nothing at all can be
// allocated, not even the exception that would say so.
TEST_F(InAFreshDirectory, TooLittleMemoryToStartIsSaidWithStatus1) {
#ifdef ZENTROCALC_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const std::string message = "Errore: memoria insufficiente per eseguire Zentrocalc.\n";
    int said = 0;
    for (rlim_t limit = rlim_t{4} << 20; limit <= rlim_t{16} << 20; limit += rlim_t{16} << 10) {
        SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
        sandbox::Request request = requestIn(dir_, {}, "x\n");
        request.limits = {{RLIMIT_AS, limit}};
        const sandbox::Result run = sandbox::run(request);
        if (sandbox::exitedWith(run, 127)) {
            continue;  // not loaded
        }
        if (sandbox::exitedWith(run, 0)) {
            EXPECT_GT(said, 0) << "started without ever saying that memory was short";
            break;
        }
        EXPECT_TRUE(sandbox::exitedWith(run, 1)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(
            run.output.size() >= message.size() &&
            run.output.compare(run.output.size() - message.size(), message.size(), message) == 0)
            << run.output;
        ++said;
    }
    EXPECT_GT(said, 0);
#endif
}

// Once standard output has failed, nothing can reach anyone: a password of
// the largest length stops at its next block instead of drawing two
// gibibytes of random bytes. Counted by the random source's calls, which
// the whole length would need by the tens of thousands.
TEST_F(InAFreshDirectory, AFailedOutputStopsALongPasswordAtOnce) {
    const fs::path trace = dir_ / "random.trace";
    sandbox::Request request = requestIn(dir_, {}, "v\n2147483647\nh\nx\n");
    request.prefix = {kShell, "-c",
                      "exec strace -f -qq -e trace=getrandom -o \"$0\" \"$1\" >/dev/full",
                      trace.string()};
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed: the random source's calls cannot be counted";
    }
    // The leak check stops the program under a tracer: leaks are checked by
    // every untraced run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    request.environment.push_back(std::string("ASAN_OPTIONS=") +
                                  (asan && *asan ? std::string(asan) + ":" : "") +
                                  "detect_leaks=0");
    const sandbox::Result run = sandbox::run(request);
    if (run.errors.find("ptrace") != std::string::npos ||
        run.errors.find("PTRACE") != std::string::npos) {
        GTEST_SKIP() << "strace cannot trace here: " << run.errors;
    }
    EXPECT_TRUE(sandbox::exitedWith(run, 1)) << sandbox::describeEnd(run);
    EXPECT_EQ(run.errors, failedOutputMessage("spazio esaurito sul dispositivo"));
    EXPECT_EQ(filebytes::readFile(dir_ / casefiles::kHistoryFile), "v\nh\nx\n");
    const std::string calls = filebytes::readFile(trace);
    const auto count = std::count(calls.begin(), calls.end(), '\n');
    EXPECT_GT(count, 0) << "the random source was never asked";
    EXPECT_LT(count, 16) << calls.substr(0, 2000);
}

// A mistake on the command line keeps status 2 even where nothing could
// have been written: it writes nothing to standard output.
TEST_F(InAFreshDirectory, AMistakeOnTheCommandLineKeepsStatus2WhateverStandardOutputIs) {
    for (Output output : {Output::kFullDevice, Output::kClosedPipe, Output::kNone}) {
        const sandbox::Result run = runWithOutput(requestIn(dir_, {"--aiuto"}, ""), output);
        EXPECT_TRUE(sandbox::exitedWith(run, 2)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors.rfind("zentrocalc: opzione non riconosciuta: '--aiuto'\n", 0), 0u)
            << run.errors;
    }
}

// The Latin-1 bytes of a text as UTF-8.
std::string utf8Of(const std::string& latin1) {
    std::string utf8;
    for (char ch : latin1) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            utf8 += ch;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string expectedOutputOf(const char* caseFile) {
    const casefiles::Case options =
        casefiles::readCase(fs::path(ZENTROCALC_CASES) / "options" / caseFile, ZENTROCALC_CASES);
    for (const casefiles::Section& section : options.sections) {
        if (section.kind == "output") {
            return section.content;
        }
    }
    return "";
}

// --help and --version are read outside a session, in a pager as often as at
// a terminal: they come in the character set of the user's locale wherever
// they go, UTF-8, Latin-1 or plain ASCII. Where the locale is not installed,
// its name tells the set: whether these are installed here does not change
// what is expected.
TEST_F(InAFreshDirectory, HelpAndVersionComeInTheLocalesCharacterSetThroughAPipeToo) {
    enum class Set { kUtf8, kLatin1, kAscii };
    struct Locale {
        std::vector<std::string> environment;
        Set expected;
    };
    const Locale locales[] = {
        {{"LC_ALL=C.UTF-8"}, Set::kUtf8},
        {{"LC_ALL=C.utf8"}, Set::kUtf8},
        {{"LC_ALL=it_IT.UTF-8"}, Set::kUtf8},
        {{"LC_ALL=xx_YY.UTF-8"}, Set::kUtf8},
        {{"LC_ALL=", "LC_CTYPE=xx_YY.utf8", "LANG=C"}, Set::kUtf8},
        {{"LC_ALL=", "LANG=xx_YY.UTF-8"}, Set::kUtf8},
        {{"LC_ALL=it_IT.ISO-8859-1"}, Set::kLatin1},
        {{"LC_ALL=xx_YY.iso885915@euro"}, Set::kLatin1},
        {{"LC_ALL=C"}, Set::kAscii},
        {{"LC_ALL=POSIX"}, Set::kAscii},
        {{"LC_ALL=", "LANG=C"}, Set::kAscii},
        {{"LC_ALL=", "LANG="}, Set::kAscii},
        {{"LC_ALL=C", "LANG=xx_YY.UTF-8"}, Set::kAscii},
        {{"LC_ALL=xx_YY"}, Set::kAscii},
        {{"LC_ALL=xx_YY.KOI8-R"}, Set::kAscii},
    };
    struct Option {
        const char* option;
        const char* latin1Case;
        const char* asciiCase;
    };
    for (const Option& o : {Option{"--help", "help.case", "help_in_ascii.case"},
                            Option{"--version", "version.case", "version_in_ascii.case"}}) {
        const std::string latin1 = expectedOutputOf(o.latin1Case);
        const std::string ascii = expectedOutputOf(o.asciiCase);
        ASSERT_NE(latin1.find('\xE8'), std::string::npos) << "the text has no accented letter";
        for (const Locale& locale : locales) {
            std::string settings;
            for (const std::string& variable : locale.environment) {
                settings += " " + variable;
            }
            SCOPED_TRACE(std::string(o.option) + " under" + settings);
            sandbox::Request request = requestIn(dir_, {o.option}, "");
            request.environment = locale.environment;
            const sandbox::Result run = sandbox::run(request);
            EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
            const std::string expected = locale.expected == Set::kUtf8     ? utf8Of(latin1)
                                         : locale.expected == Set::kLatin1 ? latin1
                                                                           : ascii;
            EXPECT_EQ(casefiles::visible(run.output), casefiles::visible(expected));
        }
    }
}

// The copyright line and the licence terms of --version are those of the
// COPYRIGHT file at the root of the sources, which the package ships.
TEST_F(InAFreshDirectory, VersionTellsTheCopyrightAndTermsOfTheCopyrightFile) {
    sandbox::Request request = requestIn(dir_, {"--version"}, "");
    request.environment = {"LC_ALL=C.UTF-8"};
    const sandbox::Result run = sandbox::run(request);
    ASSERT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
    const std::vector<std::string> copyright = filebytes::splitLines(
        filebytes::readFile(fs::path(ZENTROCALC_CASES) / ".." / ".." / "COPYRIGHT"));
    const std::vector<std::string> version = filebytes::splitLines(run.output);
    ASSERT_GE(version.size(), 3u);
    for (std::size_t i = 1; i < version.size(); ++i) {
        EXPECT_NE(std::find(copyright.begin(), copyright.end(), version[i]), copyright.end())
            << "not in COPYRIGHT: " << version[i];
    }
}

// A session through a pipe keeps every byte under a UTF-8 locale too: the
// "k" redraw's sign after the name stays the single byte 0xA9.
TEST_F(InAFreshDirectory, ASessionThroughAPipeKeepsItsLatin1BytesUnderAUtf8Locale) {
    sandbox::Request request = requestIn(dir_, {}, "k\nx\n");
    request.environment = {"LC_ALL=C.UTF-8"};
    const sandbox::Result run = sandbox::run(request);
    EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
    EXPECT_NE(run.output.find("Zentrocalc\xA9\n"), std::string::npos);
    EXPECT_EQ(run.output.find("\xC2\xA9"), std::string::npos);
}

}  // namespace
