// The file cipher as the whole program meets it from outside: another user's
// permissions, stop signals at a random moment of a large encryption, a
// file-size limit, and inputs that never end or never come. Each case runs
// the built program in a fresh directory with a time limit and checks what it
// printed, how it ended and every file it left.
//
// The runner here is small and of its own; it can move onto a shared one.
#include <fcntl.h>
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

struct RunResult {
    int status = -1;
    bool timedOut = false;
    std::string output;
    std::string errors;
};

struct RunOptions {
    bool unprivileged = false;  // as nobody, through setpriv
    std::string traceTo;        // when set, the calls that make a file durable, through strace
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Called with the program's process id while it runs.
    std::function<void(pid_t)> whileRunning;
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

    RunResult runProgram(const std::string& input, const RunOptions& options = {}) {
        writeFile(root / "stdin", input);
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + dir.string(),
                                                "LC_ALL=C"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            std::string value = std::getenv(name) ? std::getenv(name) : "";
            if (!options.traceTo.empty() && name == std::string("ASAN_OPTIONS")) {
                // The leak check stops the program under a tracer: leaks are
                // checked by every untraced run.
                value += value.empty() ? "detect_leaks=0" : ":detect_leaks=0";
            }
            if (!value.empty()) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> words;
        if (options.unprivileged) {
            words = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        }
        if (!options.traceTo.empty()) {
            words = {"/usr/bin/strace",
                     "-f",
                     "-qq",
                     "-e",
                     "signal=none",
                     "-e",
                     "trace=fsync,fdatasync,rename,renameat,renameat2",
                     "-o",
                     options.traceTo};
        }
        words.push_back(ZENTROCALC_PROGRAM);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string in = (root / "stdin").string();
        const std::string out = (root / "stdout").string();
        const std::string err = (root / "stderr").string();

        const pid_t child = fork();
        if (child == 0) {
            const int inFd = open(in.c_str(), O_RDONLY);
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            dup2(inFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            // Whatever the test runner ignores or blocks, the program starts
            // with every signal at its default.
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) {
                ::signal(signal, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(125);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (options.whileRunning) {
            options.whileRunning(child);
        }
        RunResult run;
        const auto deadline = Clock::now() + std::chrono::seconds(kTimeLimitSeconds);
        for (;;) {
            if (waitpid(child, &run.status, WNOHANG) == child) {
                break;
            }
            if (Clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &run.status, 0);
                run.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        run.output = readFile(out);
        run.errors = readFile(err);
        return run;
    }

    // The run ended by itself, silent on standard error, status 0.
    static void expectCleanEnd(const RunResult& run) {
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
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
        const RunResult run = runProgram(encryptAnswers("in", "out", "Key"), options);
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
        const RunResult run = runProgram(encryptAnswers("in", "out", "Key"), options);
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
std::function<void(pid_t)> signalDuringWork(int signal, const fs::path& dir, unsigned seed) {
    return [signal, dir, seed](pid_t child) {
        std::mt19937 engine(seed);
        const auto pause =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(engine));
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (!seen && Clock::now() < giveUp) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                seen = seen || isTemporaryName(entry.path().filename().string());
            }
            if (readFile(dir / ".." / "stdout").find("correttamente") != std::string::npos) {
                break;
            }
        }
        std::this_thread::sleep_for(pause);
        kill(child, signal);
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
            const RunResult run = runProgram(encryptAnswers("in", "out", key), options);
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
    const RunResult killed = runProgram(encryptAnswers("in", "out", "Key"), options);
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL);

    writeFile(dir / "small", "abc");
    const RunResult next = runProgram(encryptAnswers("small", "other", "Key"));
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
    const RunResult run = runProgram(encryptAnswers("in", "out", "Key"), options);
    expectCleanEnd(run);
    EXPECT_NE(run.output.find(kUnwritable + kPromptAgain), std::string::npos) << run.output;
    EXPECT_EQ(readFile(dir / "out"), "old");
    EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "out"}));
}

TEST_F(ProgramRun, InputThatNeverEndsOrNeverComesIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    for (const char* input : {"/dev/zero", "fifo"}) {
        SCOPED_TRACE(input);
        const RunResult run = runProgram(encryptAnswers(input, "out", "Key"));
        expectCleanEnd(run);
        EXPECT_NE(run.output.find(kUnreadable + kPromptAgain), std::string::npos) << run.output;
        EXPECT_EQ(namesInRun(), (std::set<std::string>{"fifo"}));
    }
}

}  // namespace
