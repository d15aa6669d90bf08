// Repeating-key XOR file cipher.
//
// Nothing is lost on failure: the result is written to a temporary file in the
// output's directory and renamed over the output only once every byte has been
// read and written and the input is seen to be still what was read, so a
// refused key, an unreadable or changing input or an unwritable output leaves
// an existing output exactly as it was, and naming the input as the output
// transforms it in place without ever emptying it first. A replacement gets the
// old file's owner, group, extended attributes (its ACL among them) and mode
// before its first byte, so nobody may read it whom the old file kept out; a
// new output is created as any new file of its folder is. The output's
// folder is opened once, and the temporary file is created, renamed and
// removed through it. Symbolic links are followed, and existing files in
// sticky folders written, only where the kernel would let an open do so.
// A signal whose default action ends the program removes the temporary file
// first; SIGINT may instead cancel the work, where the caller asks for that.
// One left by a run that could do nothing (SIGKILL, a power cut) carries its
// process id and is removed by the next run that writes into the same
// directory. An output that is not a regular file (a terminal, /dev/null, a
// pipe) holds no content to lose and is written directly.
// The file is streamed through one page-aligned buffer; the key position is
// carried from block to block, so files of any length keep byte n paired with
// key[n mod L] (cipherxor.h).
#include "cripton.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <variant>
#include <vector>

#include "cipherxor.h"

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

// The temporary file where a signal handler can reach it: its name in a fixed
// buffer, the descriptor of the folder it is in, and a flag that says they
// name a file of this run.
char temporaryName[NAME_MAX + 1];
volatile sig_atomic_t temporaryFolder = -1;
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
        ::unlinkat(temporaryFolder, temporaryName, 0);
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

// A folder opened for the work, closed when the plan goes.
struct Folder {
    int fd = -1;
    Folder() = default;
    ~Folder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// Where the result goes and who must be able to read it afterwards. Every
// step after the plan reaches the output through the folder opened here,
// once: a folder renamed or replaced by a link while the work runs changes
// nothing of where the temporary file is made, renamed or removed.
struct OutputPlan {
    std::string target;  // the path renamed over: a symbolic link is followed
    std::string name;    // its last part, in folder
    Folder folder;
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

// The last part of a path that does not end with a slash.
std::string lastPartOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file the name leads to, its symbolic links followed as an
// open of the name follows them, so that the kernel judges each link: in a
// sticky folder open to all, its link protection (fs.protected_symlinks)
// refuses to follow another user's link, as it refuses a shell's
// redirection. Empty with errno set where the name leads nowhere: ENOENT
// for a name that names nothing yet (or a link to nothing, which the new
// file then replaces), EACCES for a link the kernel will not follow.
std::string pathFollowed(const std::string& output) {
    const int fd = ::open(output.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // A file removed meanwhile names nothing any more: it is a new output.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_nlink == 0) {
        ::close(fd);
        errno = ENOENT;
        return {};
    }
    // The descriptor's own path names the very file opened; where /proc is
    // not there to tell it, the name is resolved again.
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    ::close(fd);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof path && path[0] == '/') {
        return std::string(path, static_cast<std::size_t>(length));
    }
    std::string resolved;
    if (char* named = ::realpath(output.c_str(), nullptr)) {
        resolved = named;
        std::free(named);
    }
    return resolved;
}

// The folder at path, opened to list, sync and reach its files; one that
// this user may search but not read is opened only to reach them.
int openFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 || errno != EACCES ? fd : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// One of the kernel's protections of sticky folders, as /proc/sys/fs gives
// it; where it cannot be read, the strictest value, so that an unknown
// setting never lets the program write where the kernel might refuse.
int protectionLevel(const char* name) {
    const std::string path = std::string("/proc/sys/fs/") + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char text[16] = {};
    const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    return got > 0 && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 2;
}

// True where the kernel would refuse to open the existing file for writing
// with O_CREAT, as a shell's redirection does (fs.protected_regular,
// fs.protected_fifos): in a sticky folder, a regular file or FIFO that
// belongs neither to this user nor to the folder's owner, when the folder is
// open to all, or at level 2 open to its group. Writing there would hand the
// file's owner what the user writes, or replace a file another user relies
// on.
bool stickyFolderRefuses(int folder, const struct stat& file) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return true;
    }
    if ((status.st_mode & S_ISVTX) == 0 || file.st_uid == status.st_uid ||
        file.st_uid == ::geteuid() || !(S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode))) {
        return false;
    }
    const int level =
        protectionLevel(S_ISREG(file.st_mode) ? "protected_regular" : "protected_fifos");
    return level > 0 &&
           ((status.st_mode & S_IWOTH) != 0 || (level >= 2 && (status.st_mode & S_IWGRP) != 0));
}

// True when this user may open the file for writing: an actual open, so
// permission bits, ACLs, a read-only mount and an immutable file all count.
bool userMayWrite(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Fills plan for output; the reason when the output can never be written
// soundly: a name that is no file name, a link the kernel would not follow,
// a directory, a block device (it holds content that no rename could keep),
// an existing file this user could not write or that the kernel's
// protection of sticky folders keeps for its owner, or a file with a second
// hard link, which a rename would split from the other name (the input's, or
// any other).
Status planOutput(const std::string& output, const struct stat& inputStatus, OutputPlan& plan) {
    if (output.empty() || output.back() == '/') {
        return failed(Reason::kUnwritableOutput);
    }
    // Writing through a symbolic link must change the file it names, not
    // replace the link; a dangling link is replaced by the new file.
    plan.target = pathFollowed(output);
    if (plan.target.empty()) {
        if (errno != ENOENT) {
            return failed(Reason::kUnwritableOutput);
        }
        plan.target = output;
    }
    plan.name = lastPartOf(plan.target);
    plan.folder.fd = openFolder(directoryOf(plan.target));
    if (plan.folder.fd < 0) {
        return failed(Reason::kUnwritableOutput);
    }
    if (::fstatat(plan.folder.fd, plan.name.c_str(), &plan.status, 0) != 0) {
        if (errno != ENOENT) {
            return failed(Reason::kUnwritableOutput);
        }
        plan.kind = OutputKind::kNew;
        return outcome::done<Reason>();
    }
    if (stickyFolderRefuses(plan.folder.fd, plan.status)) {
        return failed(Reason::kUnwritableOutput);
    }
    if (S_ISCHR(plan.status.st_mode) || S_ISFIFO(plan.status.st_mode)) {
        plan.kind = OutputKind::kDirect;
        return outcome::done<Reason>();
    }
    if (!S_ISREG(plan.status.st_mode) || !userMayWrite(plan.folder.fd, plan.name)) {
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

// The mode of a temporary file as it is created. A new output is created as
// any new file is, 0666 with the umask or the folder's default ACL applied by
// the kernel, and nothing widens it afterwards: it gets exactly what a new
// file of its folder gets. A replacement starts readable by this user alone
// and gets the old file's owner, attributes and mode before its first byte,
// so that nobody opens it meanwhile whom the old file kept out.
mode_t creationModeFor(const OutputPlan& plan) {
    return plan.kind == OutputKind::kExisting ? 0600 : 0666;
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

// Gives the temporary file of a replacement, before any byte is written,
// what a file written in place would keep: the existing output's owner and
// group (which needs root or a group of this user's; a file is not handed to
// another owner), its extended attributes and its permission bits (not
// set-user or set-group ID, which must not pass to new content). The mode
// comes last, as setting an ACL sets the group bits too. A new output keeps
// what it was created with. False when any of them cannot be kept.
// The old file's attributes are read through the folder opened once, by the
// path of a descriptor that names the file itself (/proc/self/fd), which
// needs no permission to read it; by its path where /proc is missing.
bool prepareTemporary(int out, const OutputPlan& plan) {
    if (plan.kind != OutputKind::kExisting) {
        return true;
    }
    const int old = ::openat(plan.folder.fd, plan.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (old < 0) {
        return false;
    }
    const std::string throughDescriptor = "/proc/self/fd/" + std::to_string(old);
    struct stat status {};
    const bool named = ::stat(throughDescriptor.c_str(), &status) == 0 &&
                       status.st_dev == plan.status.st_dev && status.st_ino == plan.status.st_ino;
    const bool kept = ::fchown(out, plan.status.st_uid, plan.status.st_gid) == 0 &&
                      copyExtendedAttributes(named ? throughDescriptor : plan.target, out) &&
                      ::fchmod(out, plan.status.st_mode & 0777) == 0;
    ::close(old);
    return kept;
}

// --- Streaming the file through the key ------------------------------------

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

// Streams in through the key into out; bytesRead counts what was read. An
// input that holds more than its stated size is refused at the block that
// passes it, before that block is written: a kernel file whose size says
// nothing of its content (/proc/self/pagemap states 0 bytes and holds about
// 256 GiB) would otherwise be read until the disk is full.
StreamResult transform(int in, int out, const std::string& key, off_t statedSize,
                       off_t& bytesRead) {
    bytesRead = 0;
    const std::unique_ptr<unsigned char, FreeBlock> block(
        static_cast<unsigned char*>(std::aligned_alloc(kBlockAlignment, kBlockSize)));
    if (!block) {
        return StreamResult::kReadFailed;
    }
    const std::vector<unsigned char> pattern = cipherxor::repeatKey(key);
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
        if (bytesRead > statedSize) {
            return StreamResult::kReadFailed;
        }
        phase = cipherxor::xorBlocks(block.get(), count, pattern, key.size(), phase);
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
// the prefix, decimal digits, a dash and the six characters drawn for it.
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

// Removes the temporary files in folder left by runs that no longer exist: a
// run stopped by SIGKILL or a power cut could not remove its own. A process
// that exists but belongs to someone else (EPERM) is left alone. A folder
// that cannot be listed is left as it is.
void removeDeadTemporaries(int folder) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || (owner != ::getpid() && !(::kill(owner, 0) != 0 && errno == ESRCH))) {
            continue;
        }
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Six characters of a temporary file's name, letters and digits drawn from
// the system's random source, or from the clock where it gives none.
void randomSuffix(char* into) {
    static const char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) * 2654435761UL;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed >>= 5);
        }
    }
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        into[i] = kCharacters[bytes[i] % (sizeof kCharacters - 1)];
    }
    into[sizeof bytes] = '\0';
}

// Creates this run's temporary file in folder with mode (the kernel applies
// the umask or the folder's default ACL), its name in temporaryName and armed
// for removal by an ending signal; -1 when it cannot be created. Armed before
// the file exists, so that a signal while it is created finds its name
// already there: a file of that name carries this run's process id, and is
// this run's or one a dead run left.
int createTemporary(int folder, mode_t mode) {
    const int prefix = std::snprintf(temporaryName, sizeof temporaryName, "%s%ld-",
                                     kTemporaryPrefix, static_cast<long>(::getpid()));
    if (prefix < 0 || static_cast<std::size_t>(prefix) + 7 > sizeof temporaryName) {
        return -1;
    }
    temporaryFolder = folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        randomSuffix(temporaryName + prefix);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        temporaryArmed = 1;
        const int fd =
            ::openat(folder, temporaryName,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            return fd;
        }
        temporaryArmed = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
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
    removeDeadTemporaries(plan.folder.fd);
    const int out = createTemporary(plan.folder.fd, creationModeFor(plan));
    if (out < 0) {
        return failed(Reason::kUnwritableOutput);
    }
    const bool replacing = plan.kind == OutputKind::kExisting;
    StreamResult result = StreamResult::kWriteFailed;
    off_t bytesRead = 0;
    if (prepareTemporary(out, plan)) {
        reserveSpace(out, input.st_size);
        result = transform(in, out, key, input.st_size, bytesRead);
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
        if (result == StreamResult::kDone &&
            ::renameat(plan.folder.fd, temporaryName, plan.folder.fd, plan.name.c_str()) != 0) {
            result = StreamResult::kWriteFailed;
        }
        if (result != StreamResult::kDone) {
            ::unlinkat(plan.folder.fd, temporaryName, 0);
        }
        temporaryArmed = 0;
    }
    if (result != StreamResult::kDone) {
        return failed(reasonFor(result));
    }
    // The folder's entry for the renamed file reaches the disk.
    if (replacing) {
        ::fsync(plan.folder.fd);
    }
    return outcome::done<Reason>();
}

// Writes the transformed input straight into an output that is not a regular
// file; done only when every byte was taken. A pipe with no reader is refused
// at once rather than waited for.
Status writeDirectly(int in, const struct stat& input, const std::string& key,
                     const OutputPlan& plan, Interrupt interrupt) {
    const int out =
        ::openat(plan.folder.fd, plan.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        return failed(Reason::kUnwritableOutput);
    }
    const int flags = ::fcntl(out, F_GETFL);
    StreamResult result = StreamResult::kWriteFailed;
    if (flags >= 0 && ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        const WorkSignals signals(interrupt);
        off_t bytesRead = 0;
        result = transform(in, out, key, input.st_size, bytesRead);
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
