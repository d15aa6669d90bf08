// Command history in memory and in the history file.
//
// The file is reached through plain descriptors rather than file streams:
// an append must be one write on a descriptor opened for appending, which
// streams do not promise, and every open must neither follow a symbolic link
// nor wait on a FIFO.
#include "memory.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <new>
#include <thread>

#include "console.h"

namespace memoryh {

std::string history_file = "function_history.txt";
std::vector<std::string> function_history;
std::vector<FileCopy> file_copies;

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

// Closes the descriptor when the operation ends, whichever way it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Opens the history file with flags and keeps it only when it is a regular
// file; -1 otherwise. O_NONBLOCK makes the open of a FIFO return at once
// instead of waiting for its other end; it changes nothing for a regular file.
// O_NOFOLLOW refuses a symbolic link, so nothing outside the working
// directory is ever read, written, created or emptied through it.
int openRegularFile(int flags) {
    const int fd = open(history_file.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;  // not a file to use, whatever the permissions
        return -1;
    }
    return fd;
}

// Runs of the program that share the file take turns: an append holds the
// file alone, so that its check of the last byte, its write and any taking
// back see no other run's half-written line; a load shares it with other
// loads, so that its copy ends at a whole line. The lock is advisory and only
// this program asks for it. A holder that never lets go is waited for about
// a second; then the operation goes on without the turn rather than hang.
void takeTurn(int fd, int operation) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (flock(fd, operation | LOCK_NB) == 0) {
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;  // the file system has no such locks
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::uint64_t fileSize(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// FNV-1a, 64 bits: enough to tell a copy from a file rewritten since.
constexpr std::uint64_t kDigestStart = 14695981039346656037ULL;

std::uint64_t addToDigest(std::uint64_t digest, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
    }
    return digest;
}

// Reads the first length bytes of the file a chunk at a time, handing each
// chunk to use; returns how many bytes there were (fewer when the file is
// shorter now).
template <typename Use>
std::uint64_t readFirstBytes(int fd, std::uint64_t length, Use use) {
    char chunk[kChunkSize];
    std::uint64_t done = 0;
    while (done < length) {
        const std::size_t wanted =
            length - done < kChunkSize ? static_cast<std::size_t>(length - done) : kChunkSize;
        const ssize_t got = pread(fd, chunk, wanted, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        use(chunk, static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

std::uint64_t digestOfFirstBytes(int fd, std::uint64_t length, std::uint64_t& digest) {
    digest = kDigestStart;
    return readFirstBytes(fd, length, [&digest](const char* bytes, std::size_t count) {
        digest = addToDigest(digest, bytes, count);
    });
}

// Prints the first length bytes of the file as lines, each with a line end;
// a last line without a newline gets one too.
void printFirstBytesAsLines(int fd, std::uint64_t length) {
    bool lineOpen = false;
    readFirstBytes(fd, length, [&lineOpen](const char* bytes, std::size_t count) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n') {
                std::cout.write(bytes + start, static_cast<std::streamsize>(i - start));
                console::lineEnd();
                start = i + 1;
            }
        }
        std::cout.write(bytes + start, static_cast<std::streamsize>(count - start));
        lineOpen = start < count;
    });
    if (lineOpen) {
        console::lineEnd();
    }
}

// Prints a copy of the file when the file still starts with its bytes.
void printCopy(const FileCopy& copy) {
    const Descriptor file{openRegularFile(O_RDONLY)};
    if (file.fd < 0) {
        return;
    }
    std::uint64_t digest = 0;
    if (digestOfFirstBytes(file.fd, copy.length, digest) != copy.length || digest != copy.digest) {
        return;
    }
    printFirstBytesAsLines(file.fd, copy.length);
}

bool lastByteIsNewline(int fd) {
    const std::uint64_t size = fileSize(fd);
    char last = '\n';
    if (size > 0 && pread(fd, &last, 1, static_cast<off_t>(size - 1)) != 1) {
        return true;  // unreadable: add nothing rather than guess
    }
    return last == '\n';
}

// Writes all of parts with as few writes as the system allows, going on
// from where a short write stopped. On failure the bytes written are taken
// back, so that the file is as it was. With O_APPEND every write lands at the
// end of the file as it is then, so the first one tells where ours began.
void appendWhole(int fd, iovec* parts, int count) {
    off_t start = -1;
    while (count > 0) {
        const ssize_t written = writev(fd, parts, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (start >= 0 && ftruncate(fd, start) != 0) {
                // Nothing more can be done, and history errors are silent.
            }
            return;
        }
        if (start < 0) {
            start = lseek(fd, 0, SEEK_CUR) - written;
        }
        std::size_t left = static_cast<std::size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
}

// Ignores SIGXFSZ while it lives: under a file-size limit a write past it
// then fails like any other, and is taken back, instead of ending the run.
struct FileSizeSignalIgnored {
    struct sigaction previous;
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &previous);
    }
    ~FileSizeSignalIgnored() {
        sigaction(SIGXFSZ, &previous, nullptr);
    }
};

// Reading is needed only to see the last byte: a file that may be written
// but not read is still appended to, without that check.
int openForAppending() {
    const int fd = openRegularFile(O_RDWR | O_APPEND | O_CREAT);
    return fd < 0 && errno == EACCES ? openRegularFile(O_WRONLY | O_APPEND | O_CREAT) : fd;
}

void appendToFile(const std::string& line) {
    const Descriptor file{openForAppending()};
    if (file.fd < 0) {
        return;
    }
    takeTurn(file.fd, LOCK_EX);
    static char newline = '\n';
    iovec parts[3];
    int count = 0;
    if (!lastByteIsNewline(file.fd)) {
        parts[count++] = {&newline, 1};
    }
    parts[count++] = {const_cast<char*>(line.data()), line.size()};
    parts[count++] = {&newline, 1};
    const FileSizeSignalIgnored noSignal;
    appendWhole(file.fd, parts, count);
}

}  // namespace

void insert_function(const std::string& line) {
    try {
        function_history.push_back(line);
    } catch (const std::bad_alloc&) {
        // No room for the line in the list: the file still gets it.
    }
    appendToFile(line);
}

void load_history() {
    const Descriptor file{openRegularFile(O_RDONLY)};
    if (file.fd < 0) {
        return;
    }
    takeTurn(file.fd, LOCK_SH);
    std::uint64_t digest = 0;
    const std::uint64_t length = digestOfFirstBytes(file.fd, fileSize(file.fd), digest);
    try {
        file_copies.push_back({function_history.size(), length, digest});
    } catch (const std::bad_alloc&) {
        // No room for one more copy: the view shows the list without it.
    }
}

void print_history() {
    console::lineEnd();
    std::cout << "Cronologia delle funzioni: ";
    console::lineEnd(2);
    std::size_t copy = 0;
    for (std::size_t entry = 0; entry <= function_history.size(); ++entry) {
        for (; copy < file_copies.size() && file_copies[copy].after == entry; ++copy) {
            printCopy(file_copies[copy]);
        }
        if (entry < function_history.size()) {
            std::cout << function_history[entry];
            console::lineEnd();
        }
    }
}

void clear_history() {
    function_history.clear();
    file_copies.clear();
    const Descriptor file{openRegularFile(O_WRONLY | O_CREAT)};
    if (file.fd < 0) {
        return;
    }
    takeTurn(file.fd, LOCK_EX);
    if (ftruncate(file.fd, 0) != 0) {
        // Silent, as every error of the history file.
    }
}

}  // namespace memoryh
