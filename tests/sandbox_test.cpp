// The sandbox that every whole-program test and the session fuzzer run in,
// tried on the system's shell: what it records, what environment the child
// gets, and that the time limit ends the child with all it started; a run
// started without waiting, through pipes or ended at once.
#include "sandbox.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class SandboxTest : public testing::Test {
protected:
    void SetUp() override {
        request.program = "/bin/sh";
        request.directory = sandbox::makeTemporaryDirectory("zentrocalc-sandbox-test-");
    }
    void TearDown() override {
        fs::remove_all(request.directory);
    }
    sandbox::Request request;
};

TEST_F(SandboxTest, RecordsTheStubCallsAndBothOutputsAndTheStatus) {
    request.input = "open https://a.example/x y\nclear\necho out\necho err >&2\nexit 3\n";
    const sandbox::Result run = sandbox::run(request);
    EXPECT_EQ(run.commands, "open https://a.example/x y\nclear\n");
    EXPECT_EQ(run.output, "out\n");
    EXPECT_EQ(run.errors, "err\n");
    EXPECT_TRUE(sandbox::exitedWith(run, 3)) << sandbox::describeEnd(run);
}

TEST_F(SandboxTest, UnstubbedCommandsAreNotRecorded) {
    request.unstubbed = {"open"};
    request.input = "command -v open >/dev/null || echo none\nclear\n";
    const sandbox::Result run = sandbox::run(request);
    EXPECT_EQ(run.commands, "clear\n");
}

TEST_F(SandboxTest, TheChildGetsACleanedEnvironmentWithTheAdditions) {
    setenv("ZENTROCALC_SANDBOX_LEAK", "leaked", 1);
    request.environment = {"LC_ALL=it_IT", "EXTRA=given"};
    request.input = "echo \"[$ZENTROCALC_SANDBOX_LEAK][$EXTRA][$LC_ALL][$HOME]\"; pwd\n";
    const sandbox::Result run = sandbox::run(request);
    unsetenv("ZENTROCALC_SANDBOX_LEAK");
    const std::string dir = fs::canonical(request.directory).string();
    EXPECT_EQ(run.output, "[][given][it_IT][" + request.directory.string() + "]\n" + dir + "\n");
}

TEST_F(SandboxTest, TheTimeLimitEndsTheChildAndWhatItStarted) {
    // The background sleep is in the child's process group: the limit must
    // end it too, not only the shell, or every hang would leave a process.
    request.input = "sleep 30 &\necho $! > sleeper\nwait\n";
    request.timeLimitSeconds = 0.5;
    const auto start = std::chrono::steady_clock::now();
    const sandbox::Result run = sandbox::run(request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(sandbox::exitedWith(run, 0));
    EXPECT_EQ(sandbox::describeEnd(run), "timed out");
    std::string sleeper;
    std::ifstream(request.directory / "sleeper") >> sleeper;
    ASSERT_FALSE(sleeper.empty());
    // Gone, or dead and waiting to be reaped, within a moment of the kill.
    const auto stateOfSleeper = [&sleeper]() {
        std::string field;
        std::ifstream(fs::path("/proc") / sleeper / "stat") >> field >> field >> field;
        return field;
    };
    std::string state = stateOfSleeper();
    for (int tries = 0; tries < 200 && !state.empty() && state != "Z"; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = stateOfSleeper();
    }
    EXPECT_TRUE(state.empty() || state == "Z") << "the background sleep still runs: " << state;
}

// Whatever the caller ignores, the child starts with every signal at its
// default; the prefix runs first with the program as its last word; each
// limit holds in the child.
TEST_F(SandboxTest, TheChildGetsDefaultSignalsThePrefixAndTheLimits) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    request.prefix = {"/usr/bin/env", "PREFIXED=yes"};
    request.limits = {{RLIMIT_FSIZE, 1024}};
    request.input = "echo \"$PREFIXED\"; ulimit -f; kill -INT $$; echo survived\n";
    const sandbox::Result run = sandbox::run(request);
    sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(run.output, "yes\n2\n");
    EXPECT_EQ(sandbox::describeEnd(run), "killed by signal " + std::to_string(SIGINT));
}

// Started without waiting, through pipes: the caller answers what it reads,
// can see the output file of a run with files, and can end the group.
TEST_F(SandboxTest, AStartedRunTalksThroughPipesOrIsEndedAtOnce) {
    request.pipes = true;
    request.input = "not read";
    request.arguments = {"-c", "read answer; echo \"got $answer\"; exit 4"};
    sandbox::Running running = sandbox::start(request);
    ASSERT_GE(running.toProgram, 0);
    ASSERT_GE(running.fromProgram, 0);
    ASSERT_EQ(write(running.toProgram, "yes\n", 4), 4);
    std::string heard;
    char chunk[64];
    for (ssize_t got; (got = read(running.fromProgram, chunk, sizeof chunk)) > 0;) {
        heard.append(chunk, static_cast<std::size_t>(got));
    }
    const sandbox::Result piped = sandbox::finish(running);
    EXPECT_EQ(heard, "got yes\n");
    EXPECT_EQ(piped.output, "");
    EXPECT_TRUE(sandbox::exitedWith(piped, 4)) << sandbox::describeEnd(piped);

    request.pipes = false;
    request.arguments = {};
    request.input = "echo early\nsleep 30\n";
    running = sandbox::start(request);
    EXPECT_EQ(running.toProgram, -1);
    std::string early;
    for (int tries = 0; tries < 500 && early.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        early = sandbox::outputSoFar(running);
    }
    EXPECT_EQ(early, "early\n");
    const auto start = std::chrono::steady_clock::now();
    sandbox::endGroup(running);
    const sandbox::Result ended = sandbox::finish(running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(ended.timedOut);
    EXPECT_EQ(sandbox::describeEnd(ended), "killed by signal " + std::to_string(SIGKILL));
}

}  // namespace
