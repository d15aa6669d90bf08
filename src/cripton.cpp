// Repeating-key XOR file cipher.
//
// Nothing is lost on failure: the result is written to a temporary file in the
// output's directory and renamed over the output only once every byte has been
// read and written, so a refused key, an unreadable input or an unwritable
// output leaves an existing output exactly as it was, and naming the input as
// the output transforms it in place without ever emptying it first. A stop by
// SIGINT, SIGTERM or SIGHUP removes the temporary file first; one left by a
// run that could do nothing (SIGKILL, a power cut) carries its process id and
// is removed by the next run that writes into the same directory.
// An output that is not a regular file (a terminal, /dev/null, a pipe) holds
// no content to lose and is written directly.
// The file is streamed through one page-aligned buffer; the key position is
// carried from block to block, so files of any length keep byte n paired with
// key[n mod L].
#include "cripton.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "console.h"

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

constexpr const char* kMissingInput = "Errore: il file di input non esiste.";
constexpr const char* kBadKey = "Errore: la chiave deve contenere solo caratteri alfabetici.";
constexpr const char* kUnreadableInput = "Errore: impossibile leggere il file di input.";
constexpr const char* kUnwritableOutput = "Errore: impossibile scrivere il file di output.";
constexpr const char* kHardLinkedOutput =
    "Errore: il file di output \xE8 un altro nome del file di input.";

// Temporary files are named ".zentrocalc-<pid>-XXXXXX" beside the output.
constexpr const char kTemporaryPrefix[] = ".zentrocalc-";

void report(const char* message) {
    std::cout << message;
    console::lineEnd();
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

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary file and ends the program as the signal would have:
// the default action runs once this handler returns, as the signal is
// blocked until then. Only async-signal-safe calls.
void removeTemporaryAndStop(int signal) {
    if (temporaryArmed) {
        ::unlink(temporaryPath);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Installed for the duration of one cipher's work, the previous dispositions
// restored afterwards. A stop signal removes the temporary file; a file-size
// limit (SIGXFSZ) or a reader that went away (SIGPIPE) makes the write fail
// instead of killing the program, so the usual error path runs.
class WorkSignals {
public:
    WorkSignals() {
        struct sigaction stop {};
        stop.sa_handler = removeTemporaryAndStop;
        sigemptyset(&stop.sa_mask);
        for (std::size_t i = 0; i < kStopCount; ++i) {
            ::sigaction(kStopSignals[i], nullptr, &previousStop[i]);
            // A signal that was ignored (nohup) stays ignored.
            if (previousStop[i].sa_handler != SIG_IGN) {
                ::sigaction(kStopSignals[i], &stop, nullptr);
            }
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previousFileSize);
        ::sigaction(SIGPIPE, &ignore, &previousPipe);
    }
    ~WorkSignals() {
        temporaryArmed = 0;
        for (std::size_t i = 0; i < kStopCount; ++i) {
            ::sigaction(kStopSignals[i], &previousStop[i], nullptr);
        }
        ::sigaction(SIGXFSZ, &previousFileSize, nullptr);
        ::sigaction(SIGPIPE, &previousPipe, nullptr);
    }
    WorkSignals(const WorkSignals&) = delete;
    WorkSignals& operator=(const WorkSignals&) = delete;

private:
    static constexpr std::size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];
    struct sigaction previousStop[kStopCount] {};
    struct sigaction previousFileSize {};
    struct sigaction previousPipe {};
};

// Holds the stop signals back while the temporary file changes its name, so
// that the handler never removes a name that is no longer this run's.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kStopSignals) {
            sigaddset(&held, signal);
        }
        ::sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~StopSignalsHeld() {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous{};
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

// Fills plan for output. False, with the reason printed, when the output can
// never be written soundly: a name that is no file name, a directory, a block
// device (it holds content that no rename could keep), an existing file this
// user could not write, or a second hard link to the input, which a rename
// would split from it.
bool planOutput(const std::string& output, const struct stat& inputStatus, OutputPlan& plan) {
    if (output.empty() || output.back() == '/') {
        report(kUnwritableOutput);
        return false;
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
            report(kUnwritableOutput);
            return false;
        }
        plan.kind = OutputKind::kNew;
        return true;
    }
    if (S_ISCHR(plan.status.st_mode) || S_ISFIFO(plan.status.st_mode)) {
        plan.kind = OutputKind::kDirect;
        return true;
    }
    if (!S_ISREG(plan.status.st_mode) || !userMayWrite(plan.target)) {
        report(kUnwritableOutput);
        return false;
    }
    const bool sameFile =
        plan.status.st_dev == inputStatus.st_dev && plan.status.st_ino == inputStatus.st_ino;
    if (sameFile && plan.status.st_nlink > 1) {
        report(kHardLinkedOutput);
        return false;
    }
    plan.kind = OutputKind::kExisting;
    return true;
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

// Reads up to size bytes; -1 on a read error, 0 at the end of the input.
long readSome(int fd, unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

// True only when every byte was written; a short write goes on from where it
// stopped.
bool writeAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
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

enum class StreamResult { kDone, kReadFailed, kWriteFailed };

StreamResult transform(int in, int out, const std::string& key) {
    const std::unique_ptr<unsigned char, FreeBlock> block(
        static_cast<unsigned char*>(std::aligned_alloc(kBlockAlignment, kBlockSize)));
    if (!block) {
        return StreamResult::kReadFailed;
    }
    const std::vector<unsigned char> pattern = repeatKey(key);
    std::size_t phase = 0;
    for (;;) {
        const long got = readSome(in, block.get(), kBlockSize);
        if (got < 0) {
            return StreamResult::kReadFailed;
        }
        if (got == 0) {
            return StreamResult::kDone;
        }
        const std::size_t count = static_cast<std::size_t>(got);
        phase = xorWithKey(block.get(), count, pattern, key.size(), phase);
        if (!writeAll(out, block.get(), count)) {
            return StreamResult::kWriteFailed;
        }
    }
}

// Reserves disk blocks for size bytes of out without changing its length:
// ext4 then writes a new file about a fifth faster than when it allocates
// the blocks as the writes come. The length still grows only with the bytes
// written, so an input shorter than its size said leaves no stray tail; a
// file system that cannot reserve, or a full disk, leaves the writes to
// allocate or to fail as they would have.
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

// Frees the blocks reserved past the end when fewer bytes came than were
// reserved for; false when that fails.
bool releaseUnusedSpace(int out, off_t reserved) {
    const off_t written = ::lseek(out, 0, SEEK_CUR);
    if (written < 0) {
        return false;
    }
    return written >= reserved || ::ftruncate(out, written) == 0;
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
// and armed for removal by a stop signal; -1 when it cannot be created.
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
// stake and is not synced. The reason is printed; true on success.
bool replaceOutput(int in, off_t inputSize, const std::string& key, const OutputPlan& plan) {
    removeDeadTemporaries(plan.directory);
    const WorkSignals signals;
    const int out = createTemporary(plan.directory);
    if (out < 0) {
        report(kUnwritableOutput);
        return false;
    }
    const bool replacing = plan.kind == OutputKind::kExisting;
    // Keeping the old owner and group needs root or a group of this user's;
    // when they cannot be kept, the file is not replaced by one of another
    // owner.
    const bool owned = !replacing || ::fchown(out, plan.status.st_uid, plan.status.st_gid) == 0;
    StreamResult result = StreamResult::kWriteFailed;
    if (owned && ::fchmod(out, modeFor(plan)) == 0) {
        reserveSpace(out, inputSize);
        result = transform(in, out, key);
    }
    if (result == StreamResult::kDone && !releaseUnusedSpace(out, inputSize)) {
        result = StreamResult::kWriteFailed;
    }
    if (result == StreamResult::kDone && replacing && ::fsync(out) != 0) {
        result = StreamResult::kWriteFailed;
    }
    // A late write error (a full disk on some file systems) shows at close.
    const bool closed = ::close(out) == 0;
    bool replaced = false;
    {
        const StopSignalsHeld held;
        replaced = result == StreamResult::kDone && closed &&
                   ::rename(temporaryPath, plan.target.c_str()) == 0;
        if (!replaced) {
            ::unlink(temporaryPath);
        }
        temporaryArmed = 0;
    }
    if (!replaced) {
        report(result == StreamResult::kReadFailed ? kUnreadableInput : kUnwritableOutput);
        return false;
    }
    if (replacing) {
        syncDirectory(plan.directory);
    }
    return true;
}

// Writes the transformed input straight into an output that is not a regular
// file; success only when every byte was taken. A pipe with no reader is
// refused at once rather than waited for.
bool writeDirectly(int in, const std::string& key, const OutputPlan& plan) {
    const int out = ::open(plan.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        report(kUnwritableOutput);
        return false;
    }
    const int flags = ::fcntl(out, F_GETFL);
    StreamResult result = StreamResult::kWriteFailed;
    if (flags >= 0 && ::fcntl(out, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        const WorkSignals signals;
        result = transform(in, out, key);
    }
    const bool closed = ::close(out) == 0;
    if (result != StreamResult::kDone || !closed) {
        report(result == StreamResult::kReadFailed ? kUnreadableInput : kUnwritableOutput);
        return false;
    }
    return true;
}

// Everything after the input has opened: the input's kind, the key, then the
// output.
bool encryptOpenInput(int in, const std::string& output, const std::string& key) {
    struct stat inputStatus {};
    // A device or a pipe may never end (/dev/zero) or never deliver: only a
    // regular file is read, and it is refused before any output is touched.
    if (::fstat(in, &inputStatus) != 0 || !S_ISREG(inputStatus.st_mode)) {
        report(kUnreadableInput);
        return false;
    }
    if (!isLetterKey(key)) {
        report(kBadKey);
        return false;
    }
    OutputPlan plan;
    if (!planOutput(output, inputStatus, plan)) {
        return false;
    }
    return plan.kind == OutputKind::kDirect ? writeDirectly(in, key, plan)
                                            : replaceOutput(in, inputStatus.st_size, key, plan);
}

// Opens input for reading without waiting: a pipe with no writer would
// otherwise block the open itself.
int openInput(const std::string& input) {
    return ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

void encrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    const int in = openInput(input);
    if (in < 0) {
        report(kMissingInput);
        return;
    }
    const bool done = encryptOpenInput(in, output, key);
    ::close(in);
    if (done) {
        std::cout << "File processato correttamente.";
        console::lineEnd(2);
    }
}

bool input_opens(const std::string& input) {
    const int in = openInput(input);
    if (in < 0) {
        return false;
    }
    ::close(in);
    return true;
}

void decrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    // XOR undoes itself: decrypting is encrypting again with the same key.
    encrypt_file(input, output, key);
}

}  // namespace cripton
