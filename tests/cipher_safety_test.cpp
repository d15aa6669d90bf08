// The file cipher as the whole program meets it from outside: another user's
// permissions, ACLs and extended attributes, hard links, signals at a random
// moment of a large encryption, an input changed while it is read, a
// file-size limit, and inputs that never end or never come. Each case runs
// the built program in the sandbox, in a fresh directory with a time limit,
// and checks what it printed, how it ended and every file it left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
const std::string kOtherNames = "Errore: il file di output ha altri nomi (collegamenti fisici).\n";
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
    const char* ignoredSignal = nullptr;  // e.g. "USR1": ignored from the start, as nohup does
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
        if (options.ignoredSignal != nullptr) {
            request.prefix = {"/bin/sh", "-c",
                              std::string("trap '' ") + options.ignoredSignal + "; exec \"$0\""};
        }
        // A signal whose default dumps core (SIGQUIT) leaves no core file.
        request.limits = {{RLIMIT_CORE, 0}};
        if (options.fileSizeLimit != RLIM_INFINITY) {
            request.limits.push_back({RLIMIT_FSIZE, options.fileSizeLimit});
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

// --- Sticky folders ----------------------------------------------------------

// Sets kernel settings (files below /proc/sys) for its life and puts the old
// values back after. Every test run on the machine that changes them takes
// turns through one lock file, so that no run puts a value back while
// another still needs its own.
class KernelSettings {
public:
    explicit KernelSettings(const std::vector<std::pair<std::string, std::string>>& wanted) {
        const fs::path lock = fs::temp_directory_path() / "zentrocalc-kernel-settings.lock";
        lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
            return;
        }
        for (const auto& [path, value] : wanted) {
            const std::string old = readFile(path);
            if (old.empty() || !put(path, value)) {
                return;
            }
            saved_.emplace_back(path, old);
        }
        set_ = true;
    }
    ~KernelSettings() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            EXPECT_TRUE(put(it->first, it->second)) << it->first;
        }
        if (lock_ >= 0) {
            close(lock_);
        }
    }
    KernelSettings(const KernelSettings&) = delete;
    KernelSettings& operator=(const KernelSettings&) = delete;

    bool set() const {
        return set_;
    }

private:
    static bool put(const std::string& path, const std::string& value) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written =
            fd >= 0 && write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
        if (fd >= 0) {
            close(fd);
        }
        return written && readFile(path).rfind(value, 0) == 0;
    }

    int lock_ = -1;
    bool set_ = false;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// In a sticky folder (/tmp-like) with the kernel's link protections on, as
// Debian sets them, an output name is refused where the kernel would refuse
// a shell's redirection to it: another user's symbolic link, dangling or
// not, and another user's file in a folder open to all, or to its group at
// protected_regular=2. The folder owner's own links and files are written as
// anywhere else. The protections hold for root too, so the program runs as
// the test does.
TEST_F(ProgramRun, StickyFolderOutputIsRefusedWhereTheKernelWouldRefuseToOpenIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give links and files to another user and to set the "
                        "kernel's link protections";
    }
    const KernelSettings protections(
        {{"/proc/sys/fs/protected_symlinks", "1\n"}, {"/proc/sys/fs/protected_regular", "2\n"}});
    if (!protections.set()) {
        GTEST_SKIP() << "the kernel's link protections cannot be set here";
    }
    enum class Name { kLinkToTheVictim, kLinkToNothing, kFile };
    struct Case {
        const char* what;
        mode_t folderMode;
        Name name;
        uid_t owner;
        bool refused;
    };
    const Case cases[] = {
        {"another user's link to a file the user may write", 01777, Name::kLinkToTheVictim, kNobody,
         true},
        {"another user's link to nothing", 01777, Name::kLinkToNothing, kNobody, true},
        {"another user's file, folder open to all", 01777, Name::kFile, kNobody, true},
        {"another user's file, folder open to its group", 01770, Name::kFile, kNobody, true},
        {"the folder owner's link", 01777, Name::kLinkToTheVictim, 0, false},
        {"the folder owner's file", 01777, Name::kFile, 0, false},
    };
    writeFile(dir / "in", "secret text\n");
    const fs::path shared = dir / "shared";
    const fs::path name = shared / "name";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shared);
        fs::remove(dir / "created");
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        writeFile(dir / "victim", "the victim's");
        switch (c.name) {
            case Name::kLinkToTheVictim: fs::create_symlink(dir / "victim", name); break;
            case Name::kLinkToNothing: fs::create_symlink(dir / "created", name); break;
            case Name::kFile:
                writeFile(name, "theirs");
                ASSERT_EQ(chmod(name.c_str(), 0666), 0);
                break;
        }
        ASSERT_EQ(lchown(name.c_str(), c.owner, c.owner == 0 ? 0 : kNoGroup), 0);
        const sandbox::Result run = runProgram(encryptAnswers("in", "shared/name", "Key"));
        expectCleanEnd(run);
        const std::string encrypted = xorWithKey("secret text\n", "Key");
        if (c.refused) {
            EXPECT_NE(run.output.find(kUnwritable + kPromptAgain), std::string::npos) << run.output;
            EXPECT_EQ(readFile(dir / "victim"), "the victim's");
            EXPECT_FALSE(fs::exists(dir / "created"));
            EXPECT_EQ(fs::symlink_status(name).type(),
                      c.name == Name::kFile ? fs::file_type::regular : fs::file_type::symlink);
            if (c.name == Name::kFile) {
                EXPECT_EQ(readFile(name), "theirs");
            }
        } else {
            EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
            EXPECT_EQ(readFile(c.name == Name::kFile ? name : dir / "victim"), encrypted);
        }
        struct stat status {};
        ASSERT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.owner);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }
}

// --- ACLs, extended attributes and hard links --------------------------------

// What a command printed on standard output, and whether it succeeded. The
// paths given are those of the test's own fresh directory.
bool runTool(const std::string& command, std::string* printed = nullptr) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        text.append(chunk, got);
    }
    if (printed != nullptr) {
        *printed = text;
    }
    return pclose(pipe) == 0;
}

// The file's ACL as getfacl writes it, without the header that names it.
std::string aclOf(const fs::path& file) {
    std::string acl;
    EXPECT_TRUE(runTool("getfacl --omit-header '" + file.string() + "'", &acl)) << file;
    return acl;
}

// The value of an extended attribute, or "(none)".
std::string attributeOf(const fs::path& file, const char* name) {
    char value[256];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// True when the file system under dir keeps ACLs and user attributes, and
// setfacl is there to set them.
bool keepsAcls(const fs::path& dir) {
    const fs::path probe = dir / "probe";
    writeFile(probe, "");
    const bool keeps = runTool("setfacl -m u:nobody:r '" + probe.string() + "'") &&
                       setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return keeps;
}

// The replacement is what writing in place would leave: the same ACL (one
// that shuts a user out keeps shutting them out of the new content), the
// same user attributes, and no ACL that the folder's default would give a new
// file when the old one had none.
TEST_F(ProgramRun, ReplacedOutputKeepsItsAclAndExtendedAttributes) {
    if (!keepsAcls(dir)) {
        GTEST_SKIP() << "no ACLs or user attributes here, or no setfacl";
    }
    struct Case {
        const char* what;
        const char* output;
        const char* setUp;  // setfacl arguments, then the file or folder
        const char* on;
    };
    const Case cases[] = {
        {"an ACL that shuts nobody out", "out", "-m u:nobody:---,u:daemon:rw-,g::r--", "out"},
        {"no ACL in a folder with a default one", "sub/out", "-d -m u:nobody:rwx", "sub"},
    };
    fs::create_directory(dir / "sub");
    writeFile(dir / "in", "secret text\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / c.output;
        writeFile(out, "old content");
        ASSERT_EQ(chmod(out.c_str(), 0640), 0);
        ASSERT_TRUE(
            runTool(std::string("setfacl ") + c.setUp + " '" + (dir / c.on).string() + "'"));
        ASSERT_EQ(setxattr(out.c_str(), "user.note", "kept", 4, 0), 0);
        const std::string acl = aclOf(out);
        struct stat before {};
        ASSERT_EQ(stat(out.c_str(), &before), 0);
        const sandbox::Result run = runProgram(encryptAnswers("in", c.output, "Key"));
        expectCleanEnd(run);
        EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
        EXPECT_EQ(readFile(out), xorWithKey("secret text\n", "Key"));
        EXPECT_EQ(aclOf(out), acl);
        EXPECT_EQ(attributeOf(out, "user.note"), "kept");
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_FALSE(temporaryPresent());
}

// File capabilities would give the new bytes the old program's rights, as a
// set-user-ID bit would: they are not carried over.
TEST_F(ProgramRun, ReplacedOutputDropsItsFileCapabilities) {
    writeFile(dir / "in", "ab");
    writeFile(dir / "out", "old program");
    // A capability set of revision 2 holding CAP_NET_RAW, effective.
    const unsigned char capabilities[20] = {0x01, 0x00, 0x00, 0x02, 0x00, 0x20};
    if (setxattr((dir / "out").c_str(), "security.capability", capabilities, sizeof capabilities,
                 0) != 0) {
        GTEST_SKIP() << "file capabilities cannot be set here";
    }
    const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"));
    expectCleanEnd(run);
    EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
    EXPECT_EQ(attributeOf(dir / "out", "security.capability"), "(none)");
}

// An attribute this user cannot read (a user attribute of a file the user may
// write but not read) cannot be carried over: the replacement is refused.
TEST_F(ProgramRun, ExistingOutputWhoseAttributesCannotBeKeptIsRefused) {
    if (setprivMissing() || geteuid() != 0) {
        GTEST_SKIP() << "needs setpriv and root to run as another user and give files away";
    }
    if (!keepsAcls(dir)) {
        GTEST_SKIP() << "no ACLs or user attributes here, or no setfacl";
    }
    writeFile(dir / "in", "plain text\n");
    writeFile(dir / "out", "old content");
    ASSERT_EQ(setxattr((dir / "out").c_str(), "user.note", "kept", 4, 0), 0);
    ASSERT_EQ(chown((dir / "out").c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0200), 0);
    RunOptions options;
    options.unprivileged = true;
    const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
    expectCleanEnd(run);
    EXPECT_NE(run.output.find(kUnwritable + kPromptAgain), std::string::npos) << run.output;
    EXPECT_EQ(readFile(dir / "out"), "old content");
    EXPECT_EQ(attributeOf(dir / "out", "user.note"), "kept");
    EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "out"}));
}

// A rename would give the new bytes to one name and leave the old ones to
// the other: an output with a second hard link is refused, as one to the
// input is.
TEST_F(ProgramRun, OutputWithAnotherHardLinkIsRefusedAndBothNamesKeepTheirBytes) {
    writeFile(dir / "in", "plain text\n");
    writeFile(dir / "out", "old content");
    fs::create_hard_link(dir / "out", dir / "other");
    for (const char* output : {"out", "other"}) {
        SCOPED_TRACE(output);
        const sandbox::Result run = runProgram(encryptAnswers("in", output, "Key"));
        expectCleanEnd(run);
        EXPECT_NE(run.output.find("\n\n" + kOtherNames + kPromptAgain), std::string::npos)
            << run.output;
        EXPECT_EQ(readFile(dir / "out"), "old content");
        EXPECT_EQ(fs::hard_link_count(dir / "out"), 2u);
        EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "other", "out"}));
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
            if (sandbox::outputSoFar(running).find(kSuccess) != std::string::npos) {
                break;
            }
        }
        std::this_thread::sleep_for(pause);
        kill(running.pid, signal);
    };
}

// Every signal whose default action ends the program and that comes from
// outside it; SIGINT among them, as standard input here is no terminal.
const int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,      SIGUSR2,
                              SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 1, SIGABRT};

TEST_F(ProgramRun, EndingSignalDuringTheWorkRemovesTheTemporaryFileAndEndsByTheSignal) {
    std::mt19937_64 engine(20261222);
    const std::string data = randomBytes(std::size_t{24} << 20, engine);
    const std::string key = "StopMe";
    const std::string complete = xorWithKey(data, key);
    writeFile(dir / "in", data);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    unsigned round = 0;
    for (int signal : kEndingSignals) {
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
                // SIGINT and SIGQUIT, and the session then ends normally.
                EXPECT_EQ(left, replacing ? "old" : "") << "output of " << left.size() << " bytes";
                EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal)
                    << run.status;
            }
        }
    }
}

// A signal the program was started with ignored (nohup, trap '') stays
// ignored through the work, which then ends as usual.
TEST_F(ProgramRun, SignalIgnoredFromTheStartStaysIgnoredDuringTheWork) {
    std::mt19937_64 engine(11);
    const std::string data = randomBytes(std::size_t{24} << 20, engine);
    writeFile(dir / "in", data);
    RunOptions options;
    options.ignoredSignal = "USR1";
    options.whileRunning = signalDuringWork(SIGUSR1, dir, std::random_device{}());
    const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
    expectCleanEnd(run);
    EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
    EXPECT_TRUE(readFile(dir / "out") == xorWithKey(data, "Key"));
    EXPECT_FALSE(temporaryPresent());
}

bool stoppedDuringTheWork(const sandbox::Running& running, const fs::path& dir);

TEST_F(ProgramRun, TemporaryFileOfAKilledRunIsRemovedByTheNextRunInTheDirectory) {
    std::mt19937_64 engine(7);
    const std::string data = randomBytes(std::size_t{24} << 20, engine);
    writeFile(dir / "in", data);
    // Killed while its temporary file is there: a run whose work ended
    // before it could be stopped is tried again.
    bool killedDuringTheWork = false;
    for (int attempt = 0; attempt < 20 && !killedDuringTheWork; ++attempt) {
        fs::remove(dir / "out");
        RunOptions options;
        options.whileRunning = [&](const sandbox::Running& running) {
            killedDuringTheWork = stoppedDuringTheWork(running, dir);
            kill(running.pid, killedDuringTheWork ? SIGKILL : SIGCONT);
        };
        const sandbox::Result killed = runProgram(encryptAnswers("in", "out", "Key"), options);
        if (killedDuringTheWork) {
            EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL);
            EXPECT_TRUE(temporaryPresent());
        }
    }
    ASSERT_TRUE(killedDuringTheWork) << "the work always ended before the program could be stopped";

    writeFile(dir / "small", "abc");
    const sandbox::Result next = runProgram(encryptAnswers("small", "other", "Key"));
    expectCleanEnd(next);
    EXPECT_FALSE(temporaryPresent());
    EXPECT_EQ(readFile(dir / "other"), xorWithKey("abc", "Key"));
}

// --- An input that changes while it is read ------------------------------------

// The state letter of a process, as /proc shows it ('T' when stopped).
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// Stops the program with SIGSTOP as soon as its temporary file is created
// (watched through inotify, so the stop comes before much is read) and waits
// until it stands still. True when the temporary file is still there then,
// so that what the caller does next happens during the work; false when the
// work ended first (the caller continues the program either way).
bool stoppedDuringTheWork(const sandbox::Running& running, const fs::path& dir) {
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    auto temporaryHere = [&dir] {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (isTemporaryName(entry.path().filename().string())) {
                return true;
            }
        }
        return false;
    };
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    bool seen = false;
    while (!(seen = temporaryHere()) && Clock::now() < giveUp &&
           sandbox::outputSoFar(running).find(kSuccess) == std::string::npos) {
        struct pollfd created = {watch, POLLIN, 0};
        char events[4096];
        if (poll(&created, 1, 10) == 1 && read(watch, events, sizeof events) < 0) {
            break;
        }
    }
    close(watch);
    if (!seen) {
        return false;
    }
    kill(running.pid, SIGSTOP);
    while (processState(running.pid) != 'T') {
        if (Clock::now() > giveUp) {
            return false;
        }
    }
    return temporaryHere();
}

// True when the stopped program has not yet read the file at path to its
// size, from the offset of the descriptor it reads it through: a change made
// now comes before its last look at the input.
bool stillShortOfTheEnd(pid_t pid, const fs::path& path, std::uintmax_t size) {
    const fs::path target = fs::canonical(path);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) != target) {
            continue;
        }
        std::istringstream info(readFile("/proc/" + std::to_string(pid) + "/fdinfo/" +
                                         entry.path().filename().string()));
        std::string field;
        while (info >> field && field != "pos:") {
        }
        std::uintmax_t offset = 0;
        return static_cast<bool>(info >> offset) && offset < size;
    }
    return false;
}

// Read while it is cut, grown or rewritten, an input gives an output that
// matches no version of it: the read error, the old output kept, no
// temporary file left. Only a change made while the program is still short
// of the input's end counts: one made after its last read may come after its
// last look at the input too, and then the output rightly matches the input
// it read.
TEST_F(ProgramRun, InputThatChangesWhileItIsReadLeavesTheOldOutput) {
    constexpr std::uintmax_t kSize = std::uintmax_t{64} << 20;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"cut to 1 MiB", [](const fs::path& in) { fs::resize_file(in, 1 << 20); }},
        {"grown by 1 MiB", [](const fs::path& in) { fs::resize_file(in, kSize + (1 << 20)); }},
        {"rewritten in the middle, same length",
         [](const fs::path& in) {
             const int fd = open(in.c_str(), O_WRONLY);
             EXPECT_EQ(pwrite(fd, "x", 1, static_cast<off_t>(kSize / 2)), 1);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool changed = false;
        for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
            fs::remove(dir / "in");
            writeFile(dir / "in", "");
            fs::resize_file(dir / "in", kSize);
            writeFile(dir / "out", "old");
            RunOptions options;
            options.whileRunning = [&](const sandbox::Running& running) {
                if (stoppedDuringTheWork(running, dir) &&
                    stillShortOfTheEnd(running.pid, dir / "in", kSize)) {
                    c.change(dir / "in");
                    changed = true;
                }
                kill(running.pid, SIGCONT);
            };
            const sandbox::Result run = runProgram(encryptAnswers("in", "out", "Key"), options);
            if (!changed) {
                continue;  // the work ended before it could be stopped
            }
            expectCleanEnd(run);
            EXPECT_NE(run.output.find(kUnreadable + kPromptAgain), std::string::npos) << run.output;
            EXPECT_EQ(readFile(dir / "out"), "old");
            EXPECT_EQ(namesInRun(), (std::set<std::string>{"in", "out"}));
        }
        EXPECT_TRUE(changed) << "the work always ended before the program could be stopped";
    }
}

// The output's folder, renamed and replaced by a link to another folder
// while the work runs, still gets the output under its new name, or keeps
// its old output when the work fails; no temporary file is left in either
// folder, and nothing lands in the other one.
TEST_F(ProgramRun, FolderReplacedByALinkDuringTheWorkGetsTheOutputOrKeepsItsOwn) {
    constexpr std::uintmax_t kSize = std::uintmax_t{64} << 20;
    struct Case {
        const char* what;
        bool inputCut;
    };
    const Case cases[] = {
        {"the work ends well", false},
        {"the input is cut meanwhile", true},
    };
    const std::string complete = xorWithKey(std::string(kSize, '\0'), "Key");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool changed = false;
        for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
            for (const char* folder : {"sub", "moved", "elsewhere"}) {
                fs::remove_all(dir / folder);
            }
            fs::create_directory(dir / "sub");
            fs::create_directory(dir / "elsewhere");
            writeFile(dir / "sub" / "out", "old");
            writeFile(dir / "in", "");
            fs::resize_file(dir / "in", kSize);
            RunOptions options;
            options.whileRunning = [&](const sandbox::Running& running) {
                // A cut counts only while the program is short of the end.
                if (stoppedDuringTheWork(running, dir / "sub") &&
                    (!c.inputCut || stillShortOfTheEnd(running.pid, dir / "in", kSize))) {
                    fs::rename(dir / "sub", dir / "moved");
                    fs::create_directory_symlink("elsewhere", dir / "sub");
                    if (c.inputCut) {
                        fs::resize_file(dir / "in", 1 << 20);
                    }
                    changed = true;
                }
                kill(running.pid, SIGCONT);
            };
            const sandbox::Result run = runProgram(encryptAnswers("in", "sub/out", "Key"), options);
            if (!changed) {
                continue;  // the work ended before it could be stopped
            }
            expectCleanEnd(run);
            if (c.inputCut) {
                EXPECT_NE(run.output.find(kUnreadable + kPromptAgain), std::string::npos)
                    << run.output;
                EXPECT_EQ(readFile(dir / "moved" / "out"), "old");
            } else {
                EXPECT_NE(run.output.find(kSuccess), std::string::npos) << run.output;
                EXPECT_TRUE(readFile(dir / "moved" / "out") == complete);
            }
            EXPECT_EQ(
                std::distance(fs::directory_iterator(dir / "moved"), fs::directory_iterator()), 1);
            EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
        }
        EXPECT_TRUE(changed) << "the work always ended before the program could be stopped";
    }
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
