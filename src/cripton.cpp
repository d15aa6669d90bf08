// Repeating-key XOR file cipher.
//
// Nothing is lost on failure: the result is written to a temporary file in the
// output's directory and renamed over the output only once every byte has been
// read and written, so a refused key, an unreadable input or an unwritable
// output leaves an existing output exactly as it was, and naming the input as
// the output transforms it in place without ever emptying it first.
// The file is streamed through one fixed buffer; the key position is carried
// from block to block, so files of any length keep byte n paired with
// key[n mod L].
#include "cripton.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "controlgeneral.h"

namespace cripton {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

constexpr const char* kMissingInput = "Errore: il file di input non esiste.";
constexpr const char* kBadKey = "Errore: la chiave deve contenere solo caratteri alfabetici.";
constexpr const char* kUnreadableInput = "Errore: impossibile leggere il file di input.";
constexpr const char* kUnwritableOutput = "Errore: impossibile scrivere il file di output.";
constexpr const char* kHardLinkedOutput =
    "Errore: il file di output \xE8 un altro nome del file di input.";

void report(const char* message) {
    std::cout << message;
    controlgeneral::lineEnd();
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

// Closes a descriptor on every path out of encrypt_file.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // False when the kernel reports a late write error at close.
    bool closeNow() {
        const int value = fd;
        fd = -1;
        return ::close(value) == 0;
    }
};

// Where the result goes and who must be able to read it afterwards.
struct OutputPlan {
    std::string target;  // the path renamed over: a symbolic link is followed
    std::string directory;
    bool exists = false;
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

// Fills plan for output. False, with the reason printed, when the output can
// never be replaced soundly: a name that is no file name, something that is
// not a regular file (a directory, a device), or a second hard link to the
// input, which a rename would split from it.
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
    if (::stat(plan.target.c_str(), &plan.status) == 0) {
        plan.exists = true;
        if (!S_ISREG(plan.status.st_mode)) {
            report(kUnwritableOutput);
            return false;
        }
        const bool sameFile =
            plan.status.st_dev == inputStatus.st_dev && plan.status.st_ino == inputStatus.st_ino;
        if (sameFile && plan.status.st_nlink > 1) {
            report(kHardLinkedOutput);
            return false;
        }
    } else if (errno != ENOENT) {
        report(kUnwritableOutput);
        return false;
    }
    return true;
}

// The mode that the file would have had if it had been written in place: an
// existing output keeps its own, a new one gets the usual 0666 less umask.
mode_t modeFor(const OutputPlan& plan) {
    if (plan.exists) {
        return plan.status.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The key written out over whole key periods, at least a few kilobytes so a
// run of XORs is long, yet small enough to stay in the first-level cache
// beside the block. One more key length follows, so that a run may start at
// any phase: XORing `span` bytes from phase p uses bytes[p, p + span) and
// leaves the phase where it was.
struct KeyPattern {
    std::vector<unsigned char> bytes;
    std::size_t keyLength = 0;
    std::size_t span = 0;
};

KeyPattern repeatKey(const std::string& key) {
    constexpr std::size_t kMinimumSpan = 8 * 1024;
    KeyPattern pattern;
    pattern.keyLength = key.size();
    pattern.span = (kMinimumSpan + key.size() - 1) / key.size() * key.size();
    pattern.bytes.reserve(pattern.span + key.size());
    while (pattern.bytes.size() < pattern.span + key.size()) {
        pattern.bytes.insert(pattern.bytes.end(), key.begin(), key.end());
    }
    return pattern;
}

// Plain byte-wise XOR of two buffers: no modulo and no branch, so the
// compiler turns it into vector XORs.
void xorRun(unsigned char* bytes, const unsigned char* keyBytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= keyBytes[i];
    }
}

// Combines bytes[0, count) with the key from phase on and returns the phase
// for the byte after them.
std::size_t xorWithKey(unsigned char* bytes, std::size_t count, const KeyPattern& pattern,
                       std::size_t phase) {
    const unsigned char* keyBytes = pattern.bytes.data() + phase;
    for (; count >= pattern.span; count -= pattern.span, bytes += pattern.span) {
        xorRun(bytes, keyBytes, pattern.span);
    }
    xorRun(bytes, keyBytes, count);
    return (phase + count) % pattern.keyLength;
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

enum class StreamResult { kDone, kReadFailed, kWriteFailed };

StreamResult transform(int in, int out, const std::string& key) {
    std::vector<unsigned char> buffer(kBlockSize);
    const KeyPattern pattern = repeatKey(key);
    std::size_t phase = 0;
    for (;;) {
        const long got = readSome(in, buffer.data(), buffer.size());
        if (got < 0) {
            return StreamResult::kReadFailed;
        }
        if (got == 0) {
            return StreamResult::kDone;
        }
        const std::size_t count = static_cast<std::size_t>(got);
        phase = xorWithKey(buffer.data(), count, pattern, phase);
        if (!writeAll(out, buffer.data(), count)) {
            return StreamResult::kWriteFailed;
        }
    }
}

// Writes the transformed input to a fresh temporary file beside the target
// and renames it into place. On any failure the temporary file is removed and
// the target is untouched. The reason is printed; true on success.
bool replaceOutput(int in, const std::string& key, const OutputPlan& plan) {
    std::string temporary = plan.directory + "/.zentrocalc-XXXXXX";
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.fd < 0) {
        report(kUnwritableOutput);
        return false;
    }
    bool written = ::fchmod(out.fd, modeFor(plan)) == 0;
    if (written && plan.exists && ::fchown(out.fd, plan.status.st_uid, plan.status.st_gid) != 0) {
        // Only root may hand the file back to its owner; anyone else owns it
        // already, so a refusal changes nothing.
    }
    const StreamResult result = written ? transform(in, out.fd, key) : StreamResult::kWriteFailed;
    written = result == StreamResult::kDone && out.closeNow() &&
              ::rename(temporary.c_str(), plan.target.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        report(result == StreamResult::kReadFailed ? kUnreadableInput : kUnwritableOutput);
    }
    return written;
}

}  // namespace

void encrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    FileDescriptor in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat inputStatus {};
    if (in.fd < 0 || ::fstat(in.fd, &inputStatus) != 0) {
        report(kMissingInput);
        return;
    }
    if (!isLetterKey(key)) {
        report(kBadKey);
        return;
    }
    OutputPlan plan;
    if (!planOutput(output, inputStatus, plan)) {
        return;
    }
    if (!replaceOutput(in.fd, key, plan)) {
        return;
    }
    std::cout << "File processato correttamente.";
    controlgeneral::lineEnd(2);
}

bool input_opens(const std::string& input) {
    FileDescriptor in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    return in.fd >= 0;
}

void decrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    // XOR undoes itself: decrypting is encrypting again with the same key.
    encrypt_file(input, output, key);
}

}  // namespace cripton
