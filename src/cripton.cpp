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
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "console.h"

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
// existing output keeps its permission bits (not set-user or set-group ID,
// which must not pass to new content), a new one gets 0666 less the umask.
mode_t modeFor(const OutputPlan& plan) {
    if (plan.exists) {
        return plan.status.st_mode & 0777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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
// compiler turns it into vector XORs.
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
    const std::vector<unsigned char> pattern = repeatKey(key);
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
        phase = xorWithKey(buffer.data(), count, pattern, key.size(), phase);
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
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        report(kUnwritableOutput);
        return false;
    }
    if (plan.exists && ::fchown(out, plan.status.st_uid, plan.status.st_gid) != 0) {
        // Only root may hand the file back to its owner; anyone else owns it
        // already, so a refusal changes nothing.
    }
    const StreamResult result =
        ::fchmod(out, modeFor(plan)) == 0 ? transform(in, out, key) : StreamResult::kWriteFailed;
    // A late write error (a full disk on some file systems) shows at close.
    const bool closed = ::close(out) == 0;
    const bool replaced = result == StreamResult::kDone && closed &&
                          ::rename(temporary.c_str(), plan.target.c_str()) == 0;
    if (!replaced) {
        ::unlink(temporary.c_str());
        report(result == StreamResult::kReadFailed ? kUnreadableInput : kUnwritableOutput);
    }
    return replaced;
}

// Everything after the input has opened: the key, then the output.
bool encryptOpenInput(int in, const std::string& output, const std::string& key) {
    struct stat inputStatus {};
    if (::fstat(in, &inputStatus) != 0) {
        report(kUnreadableInput);
        return false;
    }
    if (!isLetterKey(key)) {
        report(kBadKey);
        return false;
    }
    OutputPlan plan;
    return planOutput(output, inputStatus, plan) && replaceOutput(in, key, plan);
}

}  // namespace

void encrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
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
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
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
