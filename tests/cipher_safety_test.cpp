// The file cipher as the whole program meets it from outside: another user's
// permissions, stop signals at a random moment of a large encryption, a
// file-size limit, and inputs that never end or never come. Each case runs
// the built program in the sandbox, in a fresh directory with a time limit,
// and checks what it printed, how it ended and every file it left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using filebytes::readFile;
using filebytes::writeFile;
using Clock = std::chrono::steady_clock;

constexpr int kTimeLimitSeconds = 30;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

const std::string kSuccess = "File processato correttamente.\n\n";
const std::string kUnwritable = "Errore: impossibile scrivere il file di output.\n";
const std::string kUnreadable = "Errore: impossibile leggere il file di input.\n";
// What follows a message that ends the command: the loop's two line ends
// and its next prompt.
const std::string kPromptAgain = "\n\nCosa vuoi fare?\n\nPath: ";
const std::string kFarewell = "Ok,sto uscendo...\n\n";

// Standard input of one encryption through the "n" dialogue, then "x".
std::string encryptAnswers(const std::string& input, const std::string& output,
                           const std::string& key) {
    return "n\n1\n" + input + "\n" + output + "\n" + key + "\nx\n";
}

std::string xorWithKey(std::string data, const std::string& key) {
    for (std::size_t n = 0; n < data.size(); ++n) {
        data[n] = static_cast<char>(data[n] ^ key[n % key.size()]);
    }
    return data;
}

std::string randomBytes(std::size_t size, std::mt19937_64& engine) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = engine();
        for (unsigned b = 0; b < 8; ++b) {
            out[i + b] = static_cast<char>(word >> (8 * b));
        }
    }
    return out;
}

bool isTemporaryName(const std::string& name) {
    return name.rfind(".zentrocalc-", 0) == 0;
}

struct RunOptions {
    bool unprivileged = false;  // as nobody, through setpriv
    std::string traceTo;        // when set, the calls that make a file durable, through strace
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Called with the run while it goes on.
    std::function<void(const sandbox::Running&)> whileRunning;
};

// A fresh directory that anyone may write, beside the files that feed and
// record the run, all removed afterwards.
class ProgramRun : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zentrocalc-cipher-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        dir = root / "run";
        fs::create_directory(dir);
        fs::permissions(root,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(dir, fs::perms::all);
    }
    void TearDown() override {
        fs::remove_all(root);
    }

    sandbox::Result runProgram(const std::string& input, const RunOptions& options = {}) {
        sandbox::Request request;
        request.program = ZENTROCALC_PROGRAM;
        request.input = input;
        request.directory = dir;
        request.timeLimitSeconds = kTimeLimitSeconds;
        if (options.unprivileged) {
            request.prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                              "--clear-groups"};
        }
        if (!options.traceTo.empty()) {
            request.prefix = {"/usr/bin/strace",
                              "-f",
                              "-qq",
                              "-e",
                              "signal=none",
                              "-e",
                              "trace=fsync,fdatasync,rename,renameat,renameat2",
                              "-o",
                              options.traceTo};
            // The leak check stops the program under a tracer: leaks are
            // checked by every untraced run.
            const char* asan = std::getenv("ASAN_OPTIONS");
            request.environment.push_back(std::string("ASAN_OPTIONS=") +
                                          (asan && *asan ? std::string(asan) + ":" : "") +
                                          "detect_leaks=0");
        }
        if (options.fileSizeLimit != RLIM_INFINITY) {
            request.limits = {{RLIMIT_FSIZE, options.fileSizeLimit}};
        }
        sandbox::Running running = sandbox::start(request);
        if (options.whileRunning) {
            options.whileRunning(running);
        }
        return sandbox::finish(running);
    }

    // The run ended by itself, silent on standard error, status 0.
    static void expectCleanEnd(const sandbox::Result& run) {
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(run.output.size() >= kFarewell.size() &&
                    run.output.compare(run.output.size() - kFarewell.size(), kFarewell.size(),
                                       kFarewell) == 0)
            << run.output;
    }

    // Every name the run directory holds but the history file, which every
    // command adds to.
    std::set<std::string> namesInRun() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        names.erase("function_history.txt");
        return names;
    }

    bool temporaryPresent() const {
        for (const std::string& name : namesInRun()) {
            if (isTemporaryName(name)) {
                return true;
            }
        }
        return false;
    }

    fs::path root;
    fs::path dir;
};

bool setprivMissing() {
    return access("/usr/bin/setpriv", X_OK) != 0;
}

// --- Permissions ------------------------------------------------------------

TEST_F(ProgramRun, ExistingOutputTheUserCouldNotWriteIsRefusedAndLeftAsItWas) {
    if (setprivMissing() || geteuid() != 0) {
        GTEST_SKIP() << "needs setpriv and root to run as another user and give files away";
    }
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {
        {"the user's own read-only file", kNobody, kNoGroup, 0444, false},
        {"another user's file", 0, 0, 0644, false},
        {"another user's file open to all: the owner would change", 0, 0, 0666, false},
        {"the user's own writable file", kNobody, kNoGroup, 0644, true},
    };
    writeFile(dir / "in", "plain text\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "out", "old content");
        ASSERT_EQ(chown((dir / "out").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod((dir / "out").c_str(), c.mode), 0);
        RunOptions options;
        options.unprivileged = true;
        const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
        expectCleanEnd(run);
        struct stat status {};
        ASSERT_EQ(stat((dir / "out").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, c.owner);
        if (c.replaced) {
            EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
            EXPECT_EQ(readFile(dir / "out"), xorWithKey("plain text\n", "Key"));
        } else {
            EXPECT_NE(run.output.find(kUnwritable + kPromptAgain), std::string::npos) << run.output;
            EXPECT_EQ(readFile(dir / "out"), "old content");
        }
        EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "out"}));
    }
}

// --- Durability -------------------------------------------------------------

// The kinds of call in a trace, in order: "fsync" or "rename" per line.
std::vector<std::string> callsIn(const std::string& trace) {
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" fsync(") != std::string::npos) {
            calls.push_back("fsync");
        } else if (line.find(" rename") != std::string::npos) {
            calls.push_back("rename");
        }
    }
    return calls;
}

TEST_F(ProgramRun, ReplacedOutputIsSyncedBeforeTheRenameAndItsDirectoryAfterANewOneIsNot) {
    if (access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is missing: the system calls cannot be watched";
    }
    writeFile(dir / "in", "plain");
    struct Case {
        const char* what;
        bool outputExists;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"new output", false, {"rename"}},
        {"existing output", true, {"fsync", "rename", "fsync"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "out");
        if (c.outputExists) {
            writeFile(dir / "out", "old");
        }
        RunOptions options;
        options.traceTo = (root / "trace").string();
        const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
        if (run.errors.find("ptrace") != std::string::npos ||
            run.errors.find("PTRACE") != std::string::npos) {
            GTEST_SKIP() << "strace cannot trace here: " << run.errors;
        }
        expectCleanEnd(run);
        EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
        EXPECT_EQ(callsIn(readFile(root / "trace")), c.calls) << readFile(root / "trace");
    }
}

// --- Signals ----------------------------------------------------------------

// Sends signal once the program has created its temporary file, after a
// random pause of up to a few milliseconds; when the work ends before the
// file is seen, the signal still comes, at the prompt or during the farewell.
std::function<void(const sandbox::Running&)> signalDuringWork(int signal, const fs::path& dir,
                                                              unsigned seed) {
    return [signal, dir, seed](const sandbox::Running& running) {
        std::mt19937 engine(seed);
        const auto pause =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(engine));
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (!seen && Clock::now() < giveUp) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                seen = seen || isTemporaryName(entry.path().filename().string());
            }
            if (sandbox::outputSoFar(running).find("correttamente") != std::string::npos) {
                break;
            }
        }
        std::this_thread::sleep_for(pause);
        kill(running.pid, signal);
    };
}

TEST_F(ProgramRun, StopSignalDuringTheWorkRemovesTheTemporaryFileAndEndsByTheSignal) {
    std::mt19937_64 engine(20261222);
    const std::string data = randomBytes(std::size_t{24} << 20, engine);
    const std::string key = "StopMe";
    const std::string complete = xorWithKey(data, key);
    writeFile(dir / "in", data);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    unsigned round = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (replacing ? ", replacing" : ", new"));
            fs::remove(dir / "out");
            if (replacing) {
                writeFile(dir / "out", "old");
            }
            RunOptions options;
            options.whileRunning = signalDuringWork(signal, dir, seed + round++);
            const sandbox::Result run = runProgram(encryptAnswers("in", "out", key), options);
            EXPECT_FALSE(run.timedOut);
            EXPECT_FALSE(temporaryPresent());
            const std::string left = fs::exists(dir / "out") ? readFile(dir / "out") : "";
            if (left != complete) {
                // Stopped during the work: the old output, or none, and the
                // program ended as the signal ends it. A signal after the work
                // may also land while a shell command runs, which ignores
                // SIGINT, and the session then ends normally.
                EXPECT_EQ(left, replacing ? "old" : "") << "output of " << left.size() << " bytes";
                EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal)
                    << run.status;
            }
        }
    }
}

TEST_F(ProgramRun, TemporaryFileOfAKilledRunIsRemovedByTheNextRunInTheDirectory) {
    std::mt19937_64 engine(7);
    const std::string data = randomBytes(std::size_t{24} << 20, engine);
    writeFile(dir / "in", data);
    RunOptions options;
    options.whileRunning = signalDuringWork(SIGKILL, dir, std::random_device{}());
    const sandbox::Result killed = runProgram(encryptAnswers("in", "out", "Key"), options);
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL);

    writeFile(dir / "small", "abc");
    const sandbox::Result next = runProgram(encryptAnswers("small", "other", "Key"));
    expectCleanEnd(next);
    EXPECT_FALSE(temporaryPresent());
    EXPECT_EQ(readFile(dir / "other"), xorWithKey("abc", "Key"));
}

// --- Limits and odd inputs --------------------------------------------------

TEST_F(ProgramRun, FileSizeLimitGivesTheWriteErrorAndTheSessionGoesOn) {
    std::mt19937_64 engine(3);
    writeFile(dir / "in", randomBytes(std::size_t{3} << 20, engine));
    writeFile(dir / "out", "old");
    RunOptions options;
    options.fileSizeLimit = rlim_t{1} << 20;
    const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
    expectCleanEnd(run);
    EXPECT_NE(run.output.find(kUnwritable + kPromptAgain), std::string::npos) << run.output;
    EXPECT_EQ(readFile(dir / "out"), "old");
    EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "out"}));
}

TEST_F(ProgramRun, InputThatNeverEndsOrNeverComesIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    for (const char* input : {"/dev/zero", "fifo"}) {
        SCOPED_TRACE(input);
        const sandbox::Result run = runProgram(encryptAnswers(input, "out", "Key"));
        expectCleanEnd(run);
        EXPECT_NE(run.output.find(kUnreadable + kPromptAgain), std::string::npos) << run.output;
        EXPECT_EQ(namesInRun(), (std::set<std::string>{"fifo"}));
    }
}

}  // namespace
