// Repeating-key XOR file cipher.
//
// Nothing is lost on failure: the result is written to a temporary file in the
// output's directory and renamed over the output only once every byte has been
// read and written and the input is seen to be still what was read, so a
// refused key, an unreadable or changing input or an unwritable output leaves
// an existing output exactly as it was, and naming the input as the output
// transforms it in place without ever emptying it first. A replacement gets the
// old file's owner, group, extended attributes (its ACL among them) and mode
// before its first byte, so nobody may read it whom the old file kept out.
// A signal whose default action ends the program removes the temporary file
// first; SIGINT may instead cancel the work, where the caller asks for that.
// One left by a run that could do nothing (SIGKILL, a power cut) carries its
// process id and is removed by the next run that writes into the same
// directory. An output that is not a regular file (a terminal, /dev/null, a
// pipe) holds no content to lose and is written directly.
// The file is streamed through one page-aligned buffer; the key position is
// carried from block to block, so files of any length keep byte n paired with
// key[n mod L].
#include "cripton.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

// The XOR loop is compiled twice on x86-64, for AVX2 and for the baseline, and
// the loader picks the one the processor runs: the binary still runs on any
// x86-64 and builds anywhere else with the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CRIPTON_XOR_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define CRIPTON_XOR_VERSIONS
#endif

namespace cripton {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
// The kernel copies file pages into a page-aligned buffer at full speed and
// into one a few bytes off an alignment about twice as slowly.
constexpr std::size_t kBlockAlignment = 4096;

// Temporary files are named ".zentrocalc-<pid>-XXXXXX" beside the output.
constexpr const char kTemporaryPrefix[] = ".zentrocalc-";

Status failed(Reason reason) {
    return outcome::failure<std::monostate, Reason>(reason);
}

// Only the ASCII letters, as isalpha sees them in the C locale; an empty key
// has nothing to combine the bytes with and is refused too.
bool isLetterKey(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    for (char ch : key) {
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        if (!letter) {
            return false;
        }
    }
    return true;
}

// --- Signals during the work ----------------------------------------------

// The temporary file's path where a signal handler can reach it: a fixed
// buffer, filled by mkostemp itself, and a flag that says it names a file of
// this run.
char temporaryPath[PATH_MAX];
volatile sig_atomic_t temporaryArmed = 0;
// Set by SIGINT when it cancels the work; the work looks at it between
// blocks and after every call that a signal interrupts.
volatile sig_atomic_t cancelRequested = 0;

// Every signal whose default action ends the program and that may come from
// outside it: the terminal's keys, kill, timers, CPU limits, the real-time
// signals. Left out are SIGPIPE and SIGXFSZ, which the work ignores so that
// they fail a write instead, and the faults the processor raises in the
// program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS), which
// belong to the sanitizers and debuggers, and after which no more of the
// program should run.
constexpr int kEndingSignals[] = {
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
    SIGALRM,   SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO};

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
#endif
    return set;
}

// The dispositions before the work's, which an ending signal hands on to.
struct sigaction beforeWork[NSIG];

// Removes the temporary file and ends the program as the signal would have:
// the disposition before the work's runs once this handler returns, as the
// signal is blocked until then: the default action, or the handler of the
// terminal's layer, which gives the terminal its settings back and then ends
// the program. Only async-signal-safe calls.
void removeTemporaryAndStop(int signal) {
    if (temporaryArmed) {
        ::unlink(temporaryPath);
    }
    const struct sigaction& before = beforeWork[signal];
    const bool handled = !(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL &&
                         before.sa_handler != SIG_IGN && before.sa_handler != nullptr;
    if (handled) {
        ::sigaction(signal, &before, nullptr);
    } else {
        ::signal(signal, SIG_DFL);
    }
    ::raise(signal);
}

void requestCancel(int) {
    cancelRequested = 1;
}

// Installed for the duration of one cipher's work, the previous dispositions
// restored afterwards. An ending signal removes the temporary file, or with
// kCancels SIGINT asks the work to stop; a signal that was ignored (nohup)
// stays ignored, and one that another part of the process handles is left to
// it, but for the terminal's and kill's own. A file-size limit (SIGXFSZ) or a reader that went away
// (SIGPIPE) makes the write fail instead of killing the program, so the
// usual error path runs.
class WorkSignals {
public:
    explicit WorkSignals(Interrupt interrupt) {
        cancelRequested = 0;
        const sigset_t ending = endingSignals();
        for (int signal = 1; signal < NSIG; ++signal) {
            if (sigismember(&ending, signal) != 1) {
                continue;
            }
            const bool cancels = signal == SIGINT && interrupt == Interrupt::kCancels;
            take(signal, cancels ? requestCancel : removeTemporaryAndStop, ending,
                 isTerminalSignal(signal) ? Take::kUnlessIgnored : Take::kOnlyAtDefault);
        }
        take(SIGXFSZ, SIG_IGN, ending, Take::kAlways);
        take(SIGPIPE, SIG_IGN, ending, Take::kAlways);
    }
    ~WorkSignals() {
        temporaryArmed = 0;
        for (int signal = 1; signal < NSIG; ++signal) {
            if (taken_[signal]) {
                ::sigaction(signal, &previous_[signal], nullptr);
            }
        }
    }
    WorkSignals(const WorkSignals&) = delete;
    WorkSignals& operator=(const WorkSignals&) = delete;

private:
    enum class Take { kAlways, kUnlessIgnored, kOnlyAtDefault };

    // The signals of the terminal and of the usual kill, which the program's
    // own layers may be handling with handlers that end it too: the work
    // takes them over. Any other signal with a handler belongs to someone
    // who expects it (libFuzzer's SIGALRM, a profiler's SIGPROF) and
    // does not end the program.
    static bool isTerminalSignal(int signal) {
        return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
    }

    // No other ending signal breaks into a handler: the first one decides.
    void take(int signal, void (*handler)(int), const sigset_t& held, Take when) {
        struct sigaction& previous = previous_[signal];
        if (::sigaction(signal, nullptr, &previous) != 0) {
            return;
        }
        const bool ignored = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN;
        const bool atDefault = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
        if ((when == Take::kUnlessIgnored && ignored) ||
            (when == Take::kOnlyAtDefault && !atDefault)) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_mask = held;
        beforeWork[signal] = previous;
        taken_[signal] = ::sigaction(signal, &action, nullptr) == 0;
    }

    struct sigaction previous_[NSIG] {};
    bool taken_[NSIG]{};
};

// Holds the ending signals back while the temporary file changes its name,
// so that the handler never removes a name that is no longer this run's and
// a cancel comes either before the rename or not at all.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        const sigset_t held = endingSignals();
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~EndingSignalsHeld() {
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// --- Where the output goes ------------------------------------------------

enum class OutputKind { kNew, kExisting, kDirect };

// Where the result goes and who must be able to read it afterwards.
struct OutputPlan {
    std::string target;  // the path renamed over: a symbolic link is followed
    std::string directory;
    OutputKind kind = OutputKind::kNew;
    struct stat status {};
};

// The directory part of a path, "." for a bare name.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// True when this user may open the file for writing: an actual open, so
// permission bits, ACLs, a read-only mount and an immutable file all count.
bool userMayWrite(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Fills plan for output; the reason when the output can never be written
// soundly: a name that is no file name, a directory, a block device (it holds
// content that no rename could keep), an existing file this user could not
// write, or a file with a second hard link, which a rename would split from
// the other name (the input's, or any other).
Status planOutput(const std::string& output, const struct stat& inputStatus, OutputPlan& plan) {
    if (output.empty() || output.back() == '/') {
        return failed(Reason::kUnwritableOutput);
    }
    plan.target = output;
    // Writing through a symbolic link must change the file it names, not
    // replace the link; a dangling link is replaced by the new file.
    if (char* resolved = ::realpath(output.c_str(), nullptr)) {
        plan.target = resolved;
        std::free(resolved);
    }
    plan.directory = directoryOf(plan.target);
    if (::stat(plan.target.c_str(), &plan.status) != 0) {
        if (errno != ENOENT) {
            return failed(Reason::kUnwritableOutput);
        }
        plan.kind = OutputKind::kNew;
        return outcome::done<Reason>();
    }
    if (S_ISCHR(plan.status.st_mode) || S_ISFIFO(plan.status.st_mode)) {
        plan.kind = OutputKind::kDirect;
        return outcome::done<Reason>();
    }
    if (!S_ISREG(plan.status.st_mode) || !userMayWrite(plan.target)) {
        return failed(Reason::kUnwritableOutput);
    }
    if (plan.status.st_nlink > 1) {
        const bool sameFile =
            plan.status.st_dev == inputStatus.st_dev && plan.status.st_ino == inputStatus.st_ino;
        return failed(sameFile ? Reason::kOutputIsTheInput : Reason::kOutputHasOtherNames);
    }
    plan.kind = OutputKind::kExisting;
    return outcome::done<Reason>();
}

// The mode that the file would have had if it had been written in place: an
// existing output keeps its permission bits (not set-user or set-group ID,
// which must not pass to new content), a new one gets 0666 less the umask.
mode_t modeFor(const OutputPlan& plan) {
    if (plan.kind == OutputKind::kExisting) {
        return plan.status.st_mode & 0777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// --- Extended attributes of a replaced output ----------------------------------

// Reads an attribute list or value through get, called as listxattr and
// getxattr are, with a buffer and its size (0 asks for the size). The value
// may grow between the two calls; the read is then tried again. False with
// errno set when it cannot be read.
template <typename Get>
bool readSized(Get get, std::string& bytes) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return false;
        }
        bytes.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    return false;
}

// The attribute names of the file at path, or of fd when path is null, as
// listxattr gives them: each ended by a zero byte.
bool readNameList(const char* path, int fd, std::string& list) {
    return readSized(
        [&](char* buffer, std::size_t size) {
            return path != nullptr ? ::listxattr(path, buffer, size)
                                   : ::flistxattr(fd, buffer, size);
        },
        list);
}

// The value of attribute name of the file at path, or of fd when path is
// null.
bool readValue(const char* path, int fd, const std::string& name, std::string& value) {
    return readSized(
        [&](char* buffer, std::size_t size) {
            return path != nullptr ? ::getxattr(path, name.c_str(), buffer, size)
                                   : ::fgetxattr(fd, name.c_str(), buffer, size);
        },
        value);
}

// The attribute names of the file at path, or of fd when path is null. A
// file system without extended attributes has none.
bool attributeNames(const char* path, int fd, std::vector<std::string>& names) {
    std::string list;
    if (!readNameList(path, fd, list) && errno != ENOTSUP) {
        return false;
    }
    names.clear();
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find('\0', start), list.size());
        if (end > start) {
            names.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

// Attributes that speak for the old content, not for who may use the file:
// file capabilities would hand the old program's rights to the new bytes (as
// set-ID bits would), and integrity signatures would no longer match them.
bool describesTheOldContent(const std::string& name) {
    return name == "security.capability" || name == "security.ima" || name == "security.evm";
}

// Gives the temporary file out the extended attributes of the file at path,
// the ACL (system.posix_acl_access) among them, but those that describe the
// old content: each one is set unless out already has it with the same value
// (the security label a new file gets in the same directory), and those out
// got from the directory (a default ACL) that the old file lacks are removed;
// the security attributes that the system gives every new file are left to
// it. False when any of this fails.
bool copyExtendedAttributes(const std::string& path, int out) {
    std::vector<std::string> oldNames;
    std::vector<std::string> newNames;
    if (!attributeNames(path.c_str(), -1, oldNames) || !attributeNames(nullptr, out, newNames)) {
        return false;
    }
    for (const std::string& name : newNames) {
        const bool keptBySystem = name.rfind("security.", 0) == 0;
        if (!keptBySystem && std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end() &&
            ::fremovexattr(out, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : oldNames) {
        if (describesTheOldContent(name)) {
            continue;
        }
        std::string value;
        if (!readValue(path.c_str(), -1, name, value)) {
            if (errno == ENODATA) {
                continue;  // gone since the list was read
            }
            return false;
        }
        std::string present;
        const bool same = readValue(nullptr, out, name, present) && present == value;
        if (!same && ::fsetxattr(out, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the temporary file, before any byte is written, what a file written
// in place would keep: an existing output's owner and group (which needs root
// or a group of this user's; a file is not handed to another owner), its
// extended attributes and its mode; a new output the usual mode. The mode
// comes last, as setting an ACL sets the group bits too. False when any of
// them cannot be kept.
bool prepareTemporary(int out, const OutputPlan& plan) {
    if (plan.kind == OutputKind::kExisting &&
        (::fchown(out, plan.status.st_uid, plan.status.st_gid) != 0 ||
         !copyExtendedAttributes(plan.target, out))) {
        return false;
    }
    return ::fchmod(out, modeFor(plan)) == 0;
}

// --- The transformation -----------------------------------------------------

// The key written out over whole key periods, at least a few kilobytes so a
// run of XORs is long, yet small enough to stay in the first-level cache
// beside the block; one more key length follows, so that a run may start at
// any phase. XORing a run of span = size - L bytes from phase p uses the
// pattern's bytes [p, p + span) and leaves the phase where it was.
std::vector<unsigned char> repeatKey(const std::string& key) {
    constexpr std::size_t kMinimumSpan = 8 * 1024;
    const std::size_t span = (kMinimumSpan + key.size() - 1) / key.size() * key.size();
    std::vector<unsigned char> pattern;
    pattern.reserve(span + key.size());
    while (pattern.size() < span + key.size()) {
        pattern.insert(pattern.end(), key.begin(), key.end());
    }
    return pattern;
}

// Plain byte-wise XOR of two buffers: no modulo and no branch, so the
// compiler turns it into vector XORs of the widest kind each version allows.
CRIPTON_XOR_VERSIONS
void xorRun(unsigned char* bytes, const unsigned char* keyBytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= keyBytes[i];
    }
}

// Combines bytes[0, count) with the key of keyLength bytes from phase on and
// returns the phase for the byte after them.
std::size_t xorWithKey(unsigned char* bytes, std::size_t count,
                       const std::vector<unsigned char>& pattern, std::size_t keyLength,
                       std::size_t phase) {
    const std::size_t span = pattern.size() - keyLength;
    const unsigned char* keyBytes = pattern.data() + phase;
    for (; count >= span; count -= span, bytes += span) {
        xorRun(bytes, keyBytes, span);
    }
    xorRun(bytes, keyBytes, count);
    return (phase + count) % keyLength;
}

// Reads up to size bytes; -1 on a read error or a cancel, 0 at the end of
// the input.
long readSome(int fd, unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR || cancelRequested) {
            return static_cast<long>(got);
        }
    }
}

// True only when every byte was written; a short write goes on from where it
// stopped, unless the work was cancelled.
bool writeAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (cancelRequested) {
            return false;
        }
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

struct FreeBlock {
    void operator()(unsigned char* block) const {
        std::free(block);
    }
};

enum class StreamResult { kDone, kReadFailed, kWriteFailed, kCancelled };

// Streams in through the key into out; bytesRead counts what was read.
StreamResult transform(int in, int out, const std::string& key, off_t& bytesRead) {
    bytesRead = 0;
    const std::unique_ptr<unsigned char, FreeBlock> block(
        static_cast<unsigned char*>(std::aligned_alloc(kBlockAlignment, kBlockSize)));
    if (!block) {
        return StreamResult::kReadFailed;
    }
    const std::vector<unsigned char> pattern = repeatKey(key);
    std::size_t phase = 0;
    for (;;) {
        if (cancelRequested) {
            return StreamResult::kCancelled;
        }
        const long got = readSome(in, block.get(), kBlockSize);
        if (got < 0) {
            return cancelRequested ? StreamResult::kCancelled : StreamResult::kReadFailed;
        }
        if (got == 0) {
            return StreamResult::kDone;
        }
        const std::size_t count = static_cast<std::size_t>(got);
        bytesRead += static_cast<off_t>(count);
        phase = xorWithKey(block.get(), count, pattern, key.size(), phase);
        if (!writeAll(out, block.get(), count)) {
            return cancelRequested ? StreamResult::kCancelled : StreamResult::kWriteFailed;
        }
    }
}

// True when the input still is what was read: exactly as many bytes as its
// size said when the work began, and its size and modification time as they
// were then. An input cut, grown or rewritten during the work gives an output
// that matches no version of it.
bool inputUnchanged(int in, const struct stat& before, off_t bytesRead) {
    struct stat now {};
    return ::fstat(in, &now) == 0 && bytesRead == before.st_size && now.st_size == before.st_size &&
           now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// The reason a failed stream gives the caller.
Reason reasonFor(StreamResult result) {
    switch (result) {
        case StreamResult::kReadFailed: return Reason::kUnreadableInput;
        case StreamResult::kCancelled: return Reason::kCancelled;
        case StreamResult::kDone:
        case StreamResult::kWriteFailed: break;
    }
    return Reason::kUnwritableOutput;
}

// Reserves disk blocks for size bytes of out without changing its length:
// ext4 then writes a new file about a fifth faster than when it allocates
// the blocks as the writes come. A file system that cannot reserve, or a full
// disk, leaves the writes to allocate or to fail as they would have; an input
// that turns out shorter than its size said is refused, and its temporary
// file with the unused blocks removed.
void reserveSpace(int out, off_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (size > 0) {
        ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size);
    }
#else
    static_cast<void>(out);
    static_cast<void>(size);
#endif
}

// --- Temporary files --------------------------------------------------------

// The process id in a temporary file's name, or 0 when name is not one:
// the prefix, decimal digits, a dash and the six characters mkostemp chose.
pid_t temporaryOwner(const char* name) {
    const std::size_t prefixLength = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefixLength) != 0) {
        return 0;
    }
    const char* digits = name + prefixLength;
    long pid = 0;
    const char* end = digits;
    while (*end >= '0' && *end <= '9' && pid < 100000000) {
        pid = pid * 10 + (*end - '0');
        ++end;
    }
    const bool shaped = end != digits && end[0] == '-' && std::strlen(end + 1) == 6;
    return shaped ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files in directory left by runs that no longer
// exist: a run stopped by SIGKILL or a power cut could not remove its own.
// A process that exists but belongs to someone else (EPERM) is left alone.
void removeDeadTemporaries(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || (owner != ::getpid() && !(::kill(owner, 0) != 0 && errno == ESRCH))) {
            continue;
        }
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Creates this run's temporary file in directory, its path in temporaryPath
// and armed for removal by an ending signal; -1 when it cannot be created.
int createTemporary(const std::string& directory) {
    char name[PATH_MAX];
    const int length = std::snprintf(name, sizeof name, "%s/%s%ld-XXXXXX", directory.c_str(),
                                     kTemporaryPrefix, static_cast<long>(::getpid()));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) {
        return -1;
    }
    // Armed before the file exists, so a signal while mkostemp creates it
    // finds the name already there.
    std::memcpy(temporaryPath, name, static_cast<std::size_t>(length) + 1);
    temporaryArmed = 1;
    const int fd = ::mkostemp(temporaryPath, O_CLOEXEC);
    if (fd < 0) {
        temporaryArmed = 0;
    }
    return fd;
}

// The directory's entry for a renamed file reaches the disk.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the transformed input to a fresh temporary file beside the target
// and renames it into place. On any failure the temporary file is removed and
// the target is untouched. When an existing file is replaced, the new content
// reaches the disk before the rename and the rename after it, so a power cut
// leaves the old content or the new one; a new output has nothing old at
// stake and is not synced.
Status replaceOutput(int in, const struct stat& input, const std::string& key,
                     const OutputPlan& plan, Interrupt interrupt) {
    const WorkSignals signals(interrupt);
    removeDeadTemporaries(plan.directory);
    const int out = createTemporary(plan.directory);
    if (out < 0) {
        return failed(Reason::kUnwritableOutput);
    }
    const bool replacing = plan.kind == OutputKind::kExisting;
    StreamResult result = StreamResult::kWriteFailed;
    off_t bytesRead = 0;
    if (prepareTemporary(out, plan)) {
        reserveSpace(out, input.st_size);
        result = transform(in, out, key, bytesRead);
    }
    if (result == StreamResult::kDone && !inputUnchanged(in, input, bytesRead)) {
        result = StreamResult::kReadFailed;
    }
    if (result == StreamResult::kDone && replacing && ::fsync(out) != 0) {
        result = StreamResult::kWriteFailed;
    }
    // A late write error (a full disk on some file systems) shows at close.
    if (::close(out) != 0 && result == StreamResult::kDone) {
        result = StreamResult::kWriteFailed;
    }
    {
        const EndingSignalsHeld held;
        if (result == StreamResult::kDone && cancelRequested) {
            result = StreamResult::kCancelled;
        }
        if (result == StreamResult::kDone && ::rename(temporaryPath, plan.target.c_str()) != 0) {
            result = StreamResult::kWriteFailed;
        }
        if (result != StreamResult::kDone) {
            ::unlink(temporaryPath);
        }
        temporaryArmed = 0;
    }
    if (result != StreamResult::kDone) {
        return failed(reasonFor(result));
    }
    if (replacing) {
        syncDirectory(plan.directory);
    }
    return outcome::done<Reason>();
}

// Writes the transformed input straight into an output that is not a regular
// file; done only when every byte was taken. A pipe with no reader is refused
// at once rather than waited for.
Status writeDirectly(int in, const struct stat& input, const std::string& key,
                     const OutputPlan& plan, Interrupt interrupt) {
    const int out = ::open(plan.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        return failed(Reason::kUnwritableOutput);
    }
    const int flags = ::fcntl(out, F_GETFL);
    StreamResult result = StreamResult::kWriteFailed;
    if (flags >= 0 && ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        const WorkSignals signals(interrupt);
        off_t bytesRead = 0;
        result = transform(in, out, key, bytesRead);
        if (result == StreamResult::kDone && !inputUnchanged(in, input, bytesRead)) {
            result = StreamResult::kReadFailed;
        }
    }
    if (::close(out) != 0 && result == StreamResult::kDone) {
        result = StreamResult::kWriteFailed;
    }
    return result == StreamResult::kDone ? outcome::done<Reason>() : failed(reasonFor(result));
}

}  // namespace

Input::~Input() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

outcome::Result<Input, Reason> open_input(const std::string& input) {
    const int fd = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return outcome::failure<Input, Reason>(Reason::kMissingInput);
    }
    return outcome::success<Reason>(Input(fd));
}

Status encrypt(const Input& input, const std::string& output, const std::string& key,
               Interrupt interrupt) {
    const int in = input.fd();
    struct stat inputStatus {};
    // A device or a pipe may never end (/dev/zero) or never deliver: only a
    // regular file is read, from its start, and anything else is refused
    // before any output is touched.
    if (::fstat(in, &inputStatus) != 0 || !S_ISREG(inputStatus.st_mode) ||
        ::lseek(in, 0, SEEK_SET) != 0) {
        return failed(Reason::kUnreadableInput);
    }
    if (!isLetterKey(key)) {
        return failed(Reason::kBadKey);
    }
    OutputPlan plan;
    if (const Status planned = planOutput(output, inputStatus, plan); !planned) {
        return planned;
    }
    return plan.kind == OutputKind::kDirect ? writeDirectly(in, inputStatus, key, plan, interrupt)
                                            : replaceOutput(in, inputStatus, key, plan, interrupt);
}

Status decrypt(const Input& input, const std::string& output, const std::string& key,
               Interrupt interrupt) {
    // XOR undoes itself: decrypting is encrypting again with the same key.
    return encrypt(input, output, key, interrupt);
}

Status encrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    const outcome::Result<Input, Reason> opened = open_input(input);
    if (!opened) {
        return failed(opened.reason);
    }
    return encrypt(*opened.value, output, key, Interrupt::kEndsTheProgram);
}

Status decrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    return encrypt_file(input, output, key);
}

}  // namespace cripton
