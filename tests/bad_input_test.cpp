// Bad inputs: each line of a file in the bad-inputs folder (format in
// case_files.h) is one run of the program in the sandbox. It must print its
// message, come back to the prompt, which then reads the "x" typed after it,
// and end as usual: status 0, nothing on standard error. Only the two command
// lines typed, the first line and "x", may reach the history, so no part of an
// answer runs as a command; and nothing but the history file may be left
// behind. Each run is a test of its own, "bad_input.FILE.TYPED", named after
// what it types.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "case_files.h"
#include "file_bytes.h"
#include "sandbox.h"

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

}  // namespace
