// Bad inputs: each line of a file in the bad-inputs folder (format in
// case_files.h) is one run of the program in the sandbox. It must print its
// message, come back to the prompt, which then reads the "x" typed after it,
// and end as usual: status 0, nothing on standard error. Only the two command
// lines typed, the first line and "x", may reach the history, so no part of an
// answer runs as a command; and nothing but the history file may be left
// behind. Each run is a test of its own, "bad_input.FILE.TYPED", named after
// what it types. A line too long for the program's memory is a bad input too:
// it has its own table, since its size cannot sit in a file of lines.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "case_files.h"
#include "file_bytes.h"
#include "sandbox.h"
#include "sanitizers.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRunTimeLimitSeconds = 40;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), std::string::npos, end) == 0;
}

class BadInputTest : public testing::Test {
public:
    explicit BadInputTest(casefiles::BadInput bad) : bad_(std::move(bad)) {}

    void TestBody() override {
        const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-bad-input-");
        sandbox::Request request;
        request.program = casefiles::programUnderTest(ZENTROCALC_PROGRAM);
        request.directory = dir;
        request.input = bad_.input;
        request.timeLimitSeconds = kRunTimeLimitSeconds;
        const sandbox::Result run = sandbox::run(request);
        ASSERT_FALSE(run.timedOut)
            << "the program did not end within " << kRunTimeLimitSeconds << " s";
        EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, "") << "standard error must stay empty";
        EXPECT_NE(run.output.find(bad_.expected), std::string::npos)
            << "no \"" << bad_.expected << "\" in:\n"
            << casefiles::visible(run.output);
        EXPECT_TRUE(endsWith(run.output, "Cosa vuoi fare?\n\nPath: \nOk,sto uscendo...\n\n"))
            << "the run did not end at the prompt with \"x\":\n"
            << casefiles::visible(run.output);
        const std::string history = filebytes::readFile(dir / casefiles::kHistoryFile);
        const std::string commandLines = bad_.input.substr(0, bad_.input.find('\n') + 1) + "x\n";
        EXPECT_EQ(history, commandLines) << "the history holds more than the command lines typed: "
                                         << casefiles::visible(history);
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().filename(), casefiles::kHistoryFile)
                << "left behind: " << entry.path();
        }
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

private:
    casefiles::BadInput bad_;
};

bool registerBadInputs() {
    for (const casefiles::BadInput& bad : casefiles::readBadInputs(ZENTROCALC_BAD_INPUTS)) {
        testing::RegisterTest("bad_input", bad.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [bad]() -> testing::Test* { return new BadInputTest(bad); });
    }
    return true;
}

[[maybe_unused]] const bool kBadInputsRegistered = registerBadInputs();

// A line far longer than the memory the program may take (48 MiB under an
// address-space limit of 32 MiB) is a failed read of that line, not the end
// of input: the prompt's own error, the line dropped up to its newline, and
// the session goes on with the next line, "h", which runs and is recorded.
TEST(LongLine, ALineTooLongForMemoryIsAFailedReadAndTheSessionGoesOn) {
#ifdef ZENTROCALC_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    struct Row {
        const char* where;
        const char* before;  // the lines typed before the long one
        char filler;         // what the long line is made of
        const char* expected;
    };
    const Row rows[] = {
        {"the command prompt", "", 'k', "\nFunzione non valida.Riprova\n"},
        {"the history question", "@\n", 'v', "\n\nFunzione non valida.Riprova\n"},
        {"the formula", "o\n", 'H', "Path: \nErrore\n"},
        {"the linear equation", "1\n", '2', "(ax+by=c): \nErrore\n"},
        {"the covalent bond", "4\n", 'H', "Path: \nErrore\n"},
        {"a value of the mean", "q\n1\n", '7', "Valore: \nErrore\n"},
        {"a value with the number check", "m\n", '7', "Valore: \nErrore\n"},
        {"the complex expression", "e\n2\n", '7', "espressione: \nErrore\n"},
        {"the cipher's key", "n\n1\nin.txt\nout.txt\n", 'a', "cifratura: \nErrore\n"},
        {"a chart title", "5\ntorta\n", 'T', "grafico: \nErrore\n"},
    };
    const std::string longLine(std::size_t{48} << 20, ' ');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-long-line-");
        sandbox::Request request;
        request.program = casefiles::programUnderTest(ZENTROCALC_PROGRAM);
        request.directory = dir;
        request.input = row.before + std::string(longLine.size(), row.filler) + "\nh\nx\n";
        request.limits = {{RLIMIT_AS, rlim_t{32} << 20}};
        request.timeLimitSeconds = kRunTimeLimitSeconds;
        const sandbox::Result run = sandbox::run(request);
        EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, "");
        const std::size_t error = run.output.find(row.expected);
        EXPECT_NE(error, std::string::npos) << casefiles::visible(run.output);
        EXPECT_NE(run.output.find("Per eseguire una comando", error), std::string::npos)
            << "the session did not go on:\n"
            << casefiles::visible(run.output);
        const std::string command =
            std::string(row.before).substr(0, std::string(row.before).find('\n') + 1);
        EXPECT_EQ(filebytes::readFile(dir / casefiles::kHistoryFile), command + "h\nx\n");
        fs::remove_all(dir);
    }
#endif
}

}  // namespace
