// Command history in memory and in the history file.
//
// A view copies the file to its stream in blocks, and checks that the file
// is still the one a copy was taken of by its identity, or, once that has
// changed, by one pass of a fast digest (historydigest.h).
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
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "historydigest.h"
#include "outblock.h"
#include "utf8.h"

namespace memoryh {

std::string history_file = "function_history.txt";
std::vector<std::string> function_history;

namespace {

// What tells one state of the file from another without reading it: the
// file itself and its size and times. Any write changes the times, so the
// same identity means the same bytes, but for a rewrite of the same size
// within one tick of the file system's clock.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modifiedSeconds;
    long modifiedNanoseconds;
    std::int64_t changedSeconds;
    long changedNanoseconds;
};

// A copy of the file that a load added to the list: it follows the first
// `after` command lines, and it is the first `length` bytes of the file,
// which had the identity `seen` at the load or after this run's own appends
// since. `digest` holds the digest of those bytes once a view has read them
// (`digested`), so that a later view can tell them apart from a rewrite.
struct FileCopy {
    std::size_t after;
    std::uint64_t length;
    FileIdentity seen;
    bool digested;
    std::uint64_t digest;
};

// The copies of the file in the list, in the order of loading.
std::vector<FileCopy> file_copies;

// The piece of the file read at a time where the bytes are not copied
// straight into the output block.
constexpr std::size_t kChunkSize = 64 * 1024;

// The output of a view is gathered into blocks (outblock.h) and handed to
// the stream whole: a history of any length is written in big pieces from a
// fixed amount of memory.
using outblock::kBlockSize;

// The view's heading, between its line ends.
constexpr char kHeading[] = "\nCronologia delle funzioni: \n\n";

// Closes the descriptor when the operation ends, whichever way it ends.
struct Descriptor {
    int fd;
    explicit Descriptor(int owned) : fd(owned) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) {
        other.fd = -1;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Why the history file could not be opened. Never shown: every file error of
// the history is silent, and only the append tells one from the other.
enum class OpenFailure {
    // The flags asked for more than the file's permissions allow.
    kNotPermitted,
    // Missing and not to be created, not a regular file (a FIFO, a device, a
    // directory, a symbolic link), or any other error of the system.
    kUnusable,
};

using Opened = outcome::Result<Descriptor, OpenFailure>;

// Opens the history file with flags and keeps it only when it is a regular
// file. O_NONBLOCK makes the open of a FIFO return at once instead of waiting
// for its other end; it changes nothing for a regular file. O_NOFOLLOW
// refuses a symbolic link, so nothing outside the working directory is ever
// read, written, created or emptied through it.
Opened openRegularFile(int flags) {
    Descriptor file{open(history_file.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        return outcome::failure<Descriptor>(errno == EACCES ? OpenFailure::kNotPermitted
                                                            : OpenFailure::kUnusable);
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // Not a file to use, whatever the permissions.
        return outcome::failure<Descriptor>(OpenFailure::kUnusable);
    }
    return outcome::success<OpenFailure>(std::move(file));
}

// The history's one conversion of running out of memory: grow adds to a
// container of the standard library, which throws std::bad_alloc when it
// has no room; false then, and the container is as it was. The history goes
// on without what had no room (a line of the list, a copy of the file, the
// tail), silently, as with every error of its file. The view's own buffers
// are asked for without a throw, and their want is its kNoMemory.
template <typename Grow>
bool grown(Grow grow) {
    try {
        grow();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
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

bool identify(int fd, FileIdentity& identity) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
        return false;
    }
    identity = {status.st_dev,          status.st_ino,
                status.st_size,         static_cast<std::int64_t>(status.st_mtim.tv_sec),
                status.st_mtim.tv_nsec, static_cast<std::int64_t>(status.st_ctim.tv_sec),
                status.st_ctim.tv_nsec};
    return true;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return sameFile(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedSeconds == b.changedSeconds &&
           a.changedNanoseconds == b.changedNanoseconds;
}

// Reads the first length bytes of the file a chunk at a time into chunk (of
// kChunkSize bytes), handing each chunk to use; returns how many bytes there
// were (fewer when the file is shorter now).
template <typename Use>
std::uint64_t readFirstBytes(int fd, std::uint64_t length, char* chunk, Use use) {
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

bool firstBytesHaveDigest(int fd, std::uint64_t length, char* chunk, std::uint64_t expected) {
    historydigest::Digest digest;
    const std::uint64_t read =
        readFirstBytes(fd, length, chunk, [&digest](const char* bytes, std::size_t count) {
            historydigest::add(digest, bytes, count);
        });
    return read == length && historydigest::finish(digest) == expected;
}

// --- The view's output -------------------------------------------------------------

// The start of a UTF-8 character in a view, held until its last byte shows
// whether it is one: that byte may come with the next chunk of the file.
struct HeldCharacter {
    unsigned char bytes[4] = {0, 0, 0, 0};
    int count = 0;
    int needed = 0;
};

// The view's block, with the character it holds in the UTF-8 form and the
// chunk (kChunkSize bytes) that the file is read into where its bytes are not
// read straight into the block.
struct OutputBlock : outblock::Block {
    char* chunk = nullptr;
    HeldCharacter held{};
};

// The memory a view works in: far too much for the stack of a program run
// with a small one (a stack of 128 KiB runs bash, python and grep), so it is
// allocated for each view. Not filled first: only the pages the view uses
// are touched.
struct ViewMemory {
    char block[kBlockSize];
    char chunk[kChunkSize];
};

using outblock::emit;
using outblock::put;

// The control characters a terminal would act on instead of showing: C0 but
// the line end and the tab, DEL, and C1, which a UTF-8 screen form would
// turn into real controls. Every other byte is shown as it is.
bool isShownVisibly(unsigned char byte) {
    return (byte < 0x20 && byte != '\n' && byte != '\t') || (byte >= 0x7F && byte <= 0x9F);
}

void putVisibly(OutputBlock& block, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    if (byte < 0x20 || byte == 0x7F) {
        const char caret[2] = {'^', static_cast<char>(byte ^ 0x40)};
        put(block, caret, sizeof caret);
    } else {
        const char code[4] = {'<', kHex[byte >> 4], kHex[byte & 0xF], '>'};
        put(block, code, sizeof code);
    }
}

void putByteShown(OutputBlock& block, unsigned char byte) {
    if (isShownVisibly(byte)) {
        putVisibly(block, byte);
    } else {
        const char plain = static_cast<char>(byte);
        put(block, &plain, 1);
    }
}

// The held bytes, one by one as any other bytes: they make no character, or
// an encoded C1 control, whose second byte is then shown as <80> to <9F>.
void settleHeld(OutputBlock& block) {
    HeldCharacter& held = block.held;
    for (int i = 0; i < held.count; ++i) {
        putByteShown(block, held.bytes[i]);
    }
    held.count = 0;
}

// Takes byte into the character held; true when it went on the character,
// which is put once it is whole.
bool continueHeld(OutputBlock& block, unsigned char byte) {
    HeldCharacter& held = block.held;
    if (!utf8::continues(held.bytes[0], held.count, byte)) {
        settleHeld(block);
        return false;
    }
    held.bytes[held.count++] = byte;
    if (held.count == held.needed) {
        if (held.needed == 2 && held.bytes[0] == 0xC2 && held.bytes[1] <= 0x9F) {
            settleHeld(block);
        } else {
            put(block, reinterpret_cast<const char*>(held.bytes),
                static_cast<std::size_t>(held.needed));
            held.count = 0;
        }
    }
    return true;
}

// The UTF-8 form: whole characters pass, every other byte is shown by the
// byte rule; runs of ASCII that need no visible form go as one copy.
void putShownInUtf8(OutputBlock& block, const char* bytes, std::size_t count) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (block.held.count > 0 && continueHeld(block, byte)) {
            start = i + 1;
            continue;
        }
        const int length = utf8::sequenceLength(byte);
        if (length == 1 && !isShownVisibly(byte)) {
            continue;
        }
        put(block, bytes + start, i - start);
        start = i + 1;
        if (length > 1) {
            block.held = {{byte, 0, 0, 0}, 1, length};
        } else {
            putByteShown(block, byte);
        }
    }
    put(block, bytes + start, count - start);
}

// Puts bytes in the form shown: runs of ordinary bytes go as one copy.
void putShown(OutputBlock& block, const char* bytes, std::size_t count, Shown shown) {
    if (shown == Shown::kAsTheyAre) {
        put(block, bytes, count);
        return;
    }
    if (shown == Shown::kControlsVisibleInUtf8) {
        putShownInUtf8(block, bytes, count);
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (isShownVisibly(byte)) {
            put(block, bytes + start, i - start);
            putVisibly(block, byte);
            start = i + 1;
        }
    }
    put(block, bytes + start, count - start);
}

// Puts the first length bytes of the file, as lines (a last line without a
// newline gets one), adding them to digest when one is given; returns how
// many bytes there were. Shown as they are, they are read straight into the
// block.
std::uint64_t putFirstBytes(int fd, std::uint64_t length, OutputBlock& block, Shown shown,
                            historydigest::Digest* digest) {
    char* const chunk = block.chunk;
    std::uint64_t done = 0;
    char last = '\n';
    while (done < length && !block.failed) {
        if (shown == Shown::kAsTheyAre && block.used == kBlockSize) {
            emit(block);
            continue;
        }
        char* into = shown == Shown::kAsTheyAre ? block.bytes + block.used : chunk;
        const std::size_t room = shown == Shown::kAsTheyAre ? kBlockSize - block.used : kChunkSize;
        const std::size_t wanted =
            length - done < room ? static_cast<std::size_t>(length - done) : room;
        const ssize_t got = pread(fd, into, wanted, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const auto count = static_cast<std::size_t>(got);
        if (digest != nullptr) {
            historydigest::add(*digest, into, count);
        }
        if (shown == Shown::kAsTheyAre) {
            block.used += count;
        } else {
            putShown(block, chunk, count, shown);
        }
        last = into[count - 1];
        done += count;
    }
    settleHeld(block);
    if (last != '\n') {
        put(block, "\n", 1);
    }
    return done;
}

// True when the first length bytes of the file (of size bytes) end at a
// line end of it: the last of them is a newline, or they are the whole file,
// or the byte after them is the newline that an append puts after a last
// line that had none.
bool endsAtALineEnd(int fd, std::uint64_t length, std::uint64_t size) {
    if (length == 0 || length == size) {
        return true;
    }
    char around[2] = {0, 0};
    return pread(fd, around, 2, static_cast<off_t>(length - 1)) == 2 &&
           (around[0] == '\n' || around[1] == '\n');
}

// Puts a copy of the file when the file still starts with its bytes. When
// the file is as it was at the load (or after this run's appends since), its
// identity tells and nothing is read twice; otherwise the digest of the copy
// is checked first. A copy is digested on its first view, in the same pass
// that shows it. A copy never shown whose file another program changed since
// the load, within the moment between a load and its view, is taken as the
// file's first bytes now when the file is still the same, long enough, and
// those bytes end at one of its line ends; otherwise it shows nothing. The
// look and the bytes shown are taken under the shared turn, in which no
// other run clears, rewrites or appends to the file: a view shows whole lines
// of one state of it.
void putCopy(FileCopy& copy, OutputBlock& block, Shown shown) {
    const Opened opened = openRegularFile(O_RDONLY);
    if (!opened) {
        return;
    }
    const Descriptor& file = *opened.value;
    takeTurn(file.fd, LOCK_SH);
    FileIdentity now{};
    if (!identify(file.fd, now)) {
        return;
    }
    if (!sameIdentity(now, copy.seen)) {
        const auto size = static_cast<std::uint64_t>(now.size);
        const bool stillThere =
            copy.digested ? firstBytesHaveDigest(file.fd, copy.length, block.chunk, copy.digest)
                          : sameFile(now, copy.seen) && size >= copy.length &&
                                endsAtALineEnd(file.fd, copy.length, size);
        if (!stillThere) {
            return;
        }
    }
    historydigest::Digest digest;
    const bool digesting = !copy.digested;
    const std::uint64_t shownBytes =
        putFirstBytes(file.fd, copy.length, block, shown, digesting ? &digest : nullptr);
    if (digesting && shownBytes == copy.length && !block.failed) {
        copy.digest = historydigest::finish(digest);
        copy.digested = true;
    }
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
Opened openForAppending() {
    Opened opened = openRegularFile(O_RDWR | O_APPEND | O_CREAT);
    if (!opened && opened.reason == OpenFailure::kNotPermitted) {
        return openRegularFile(O_WRONLY | O_APPEND | O_CREAT);
    }
    return opened;
}

// This run's own append leaves the first bytes of the file as they were: a
// copy that knew the file just before it knows the file just after it, and
// its next view needs no digest. Both identities are taken under the
// exclusive turn, so no other run's write falls between them.
void followOwnAppend(const FileIdentity& before, const FileIdentity& after) {
    for (FileCopy& copy : file_copies) {
        if (sameIdentity(copy.seen, before)) {
            copy.seen = after;
        }
    }
}

void appendToFile(const std::string& line) {
    const Opened opened = openForAppending();
    if (!opened) {
        return;
    }
    const Descriptor& file = *opened.value;
    takeTurn(file.fd, LOCK_EX);
    FileIdentity before{};
    const bool known = identify(file.fd, before);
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
    FileIdentity after{};
    if (known && identify(file.fd, after)) {
        followOwnAppend(before, after);
    }
}

}  // namespace

void insert_function(const std::string& line) {
    // With no room for the line in the list, the file still gets it.
    grown([&line] { function_history.push_back(line); });
    appendToFile(line);
}

void load_history() {
    const Opened opened = openRegularFile(O_RDONLY);
    if (!opened) {
        return;
    }
    const Descriptor& file = *opened.value;
    // Under the shared turn no append is half done: the size ends at a whole
    // line.
    takeTurn(file.fd, LOCK_SH);
    FileIdentity identity{};
    if (!identify(file.fd, identity)) {
        return;
    }
    // With no room for one more copy, the view shows the list without it.
    grown([&identity] {
        file_copies.push_back({function_history.size(), static_cast<std::uint64_t>(identity.size),
                               identity, false, 0});
    });
}

outcome::Status<Reason> printHistory(std::ostream& out, Shown shown) {
    const std::unique_ptr<ViewMemory> memory(new (std::nothrow) ViewMemory);
    if (!memory) {
        return outcome::failure<std::monostate>(Reason::kNoMemory);
    }
    OutputBlock block{{out, memory->block, 0, false}, memory->chunk};
    put(block, kHeading, sizeof kHeading - 1);
    std::size_t copy = 0;
    for (std::size_t entry = 0; entry <= function_history.size() && !block.failed; ++entry) {
        for (; copy < file_copies.size() && file_copies[copy].after == entry; ++copy) {
            putCopy(file_copies[copy], block, shown);
        }
        if (entry < function_history.size()) {
            const std::string& line = function_history[entry];
            putShown(block, line.data(), line.size(), shown);
            settleHeld(block);
            put(block, "\n", 1);
        }
    }
    emit(block);
    if (block.failed) {
        return outcome::failure<std::monostate>(Reason::kOutputFailed);
    }
    return outcome::done<Reason>();
}

void print_history() {
    printHistory(std::cout, Shown::kAsTheyAre);
}

Tail readTail(std::size_t maxBytes, std::uint64_t before) {
    Tail tail;
    const Opened opened = openRegularFile(O_RDONLY);
    if (!opened) {
        return tail;
    }
    const Descriptor& file = *opened.value;
    const std::uint64_t size = std::min(fileSize(file.fd), before);
    const std::uint64_t from = size > maxBytes ? size - maxBytes : 0;
    if (!grown([&] { tail.bytes.resize(static_cast<std::size_t>(size - from)); })) {
        return tail;
    }
    std::size_t got = 0;
    while (got < tail.bytes.size()) {
        const ssize_t done = pread(file.fd, tail.bytes.data() + got, tail.bytes.size() - got,
                                   static_cast<off_t>(from + got));
        if (done <= 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    tail.bytes.resize(got);
    tail.cut = from > 0;
    tail.from = from;
    return tail;
}

void forget_list() {
    function_history.clear();
    file_copies.clear();
}

void clear_history() {
    forget_list();
    const Opened opened = openRegularFile(O_WRONLY | O_CREAT);
    if (!opened) {
        return;
    }
    const Descriptor& file = *opened.value;
    takeTurn(file.fd, LOCK_EX);
    if (ftruncate(file.fd, 0) != 0) {
        // Silent, as every error of the history file.
    }
}

}  // namespace memoryh
