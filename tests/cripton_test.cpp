// The file cipher on real files in a temporary directory: exact bytes against
// a XOR computed here, and every failure leaving the files as they were.
#include "cripton.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

using cripton::Reason;

// What a call gave: nothing when it was done, else the reason it failed.
using Outcome = std::optional<Reason>;
const Outcome kDone;

Outcome outcomeOf(const cripton::Status& status) {
    return status ? kDone : Outcome(status.reason);
}

// The plain definition: byte n combined with key[n mod L].
std::string xorWithKey(const std::string& data, const std::string& key) {
    std::string out = data;
    for (std::size_t n = 0; n < out.size(); ++n) {
        out[n] = static_cast<char>(out[n] ^ key[n % key.size()]);
    }
    return out;
}

Outcome encrypt(const std::string& input, const std::string& output, const std::string& key) {
    return outcomeOf(cripton::encrypt_file(input, output, key));
}

Outcome decrypt(const std::string& input, const std::string& output, const std::string& key) {
    return outcomeOf(cripton::decrypt_file(input, output, key));
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(size, '\0');
    for (char& ch : out) {
        ch = static_cast<char>(byte(engine));
    }
    return out;
}

// Every name in the working directory: a failure must leave no temporary
// file behind.
std::set<std::string> namesHere() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Cipher : public testsupport::TempDirTest {};

TEST_F(Cipher, OutputIsEachByteXoredWithTheKeyByteAtItsPosition) {
    struct Case {
        const char* what;
        std::string data;
        std::string key;
    };
    const Case cases[] = {
        {"one-letter key", "abc\n", "K"},
        {"key repeats from its start", "Hello, world!\r\n\t", "Key"},
        {"key longer than the file", "ab", "Zentrocalc"},
        {"byte equal to its key byte gives zero", "aXbY", "aXbY"},
        {"every byte value", std::string("\0\x01\x7F\x80\xFF", 5) + randomBytes(300, 1), "qZ"},
        {"empty file", "", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("in", c.data);
        EXPECT_EQ(encrypt("in", "out", c.key), kDone);
        EXPECT_EQ(readFile("out"), xorWithKey(c.data, c.key));
        EXPECT_EQ(fs::file_size("out"), c.data.size());
    }
}

TEST_F(Cipher, KeyPositionCarriesAcrossBlocksAndDecryptGivesTheFileBack) {
    // Longer than any read buffer, with key lengths that divide no power of
    // two, one short and one longer than several kilobytes, so a key position
    // lost between blocks or runs shows.
    const std::string data = randomBytes(3 * 1024 * 1024 + 17, 7);
    std::string longKey;
    for (int i = 0; i < 9001; ++i) {
        longKey += static_cast<char>((i % 3 ? 'a' : 'A') + i % 26);
    }
    writeFile("plain", data);
    for (const std::string& key : {std::string("abcdefG"), longKey}) {
        SCOPED_TRACE(key.size());
        EXPECT_EQ(encrypt("plain", "secret", key), kDone);
        EXPECT_TRUE(readFile("secret") == xorWithKey(data, key));
        EXPECT_EQ(decrypt("secret", "back", key), kDone);
        EXPECT_TRUE(readFile("back") == data);
    }
}

TEST_F(Cipher, KeysDifferingInCaseDifferInBit0x20WhereTheLettersDo) {
    writeFile("in", "same text");
    encrypt("in", "lower", "abc");
    encrypt("in", "mixed", "aBc");
    const std::string lower = readFile("lower");
    const std::string mixed = readFile("mixed");
    ASSERT_EQ(lower.size(), mixed.size());
    for (std::size_t n = 0; n < lower.size(); ++n) {
        EXPECT_EQ(lower[n] ^ mixed[n], n % 3 == 1 ? 0x20 : 0) << "byte " << n;
    }
}

TEST_F(Cipher, MissingInputCreatesNoOutput) {
    EXPECT_EQ(encrypt("nothing", "out", "abc"), Reason::kMissingInput);
    EXPECT_EQ(decrypt("nothing", "out", "abc"), Reason::kMissingInput);
    EXPECT_FALSE(fs::exists("out"));
}

// The key check at the edges of the two letter ranges: the characters just
// before, at and just after A-Z and a-z, and bytes that other character sets
// take for letters. Each sits between two letters, so that a check of the
// ends alone misses it.
TEST_F(Cipher, KeyIsExactlyTheAsciiLetters) {
    struct Case {
        char ch;
        bool letter;
    };
    const Case cases[] = {
        {'@', false}, {'A', true},  {'B', true},   {'Y', true},     {'Z', true},
        {'[', false}, {'`', false}, {'a', true},   {'z', true},     {'{', false},
        {'0', false}, {' ', false}, {'\0', false}, {'\xC0', false}, {'\xE8', false},
    };
    writeFile("in", "plain text");
    for (const Case& c : cases) {
        const std::string key = std::string("m") + c.ch + "M";
        SCOPED_TRACE("key byte " + std::to_string(static_cast<unsigned char>(c.ch)));
        writeFile("out", "keep me");
        if (c.letter) {
            EXPECT_EQ(encrypt("in", "out", key), kDone);
            EXPECT_EQ(readFile("out"), xorWithKey("plain text", key));
        } else {
            EXPECT_EQ(encrypt("in", "out", key), Reason::kBadKey);
            EXPECT_EQ(readFile("out"), "keep me");
        }
    }
}

TEST_F(Cipher, RefusedKeyLeavesAnExistingOutputAlone) {
    const char* const keys[] = {"abc1", "", "ab c", "\xE8", "a-b", "abc\n"};
    writeFile("in", "plain");
    writeFile("out", "keep me");
    const std::set<std::string> before = namesHere();
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(encrypt("in", "out", key), Reason::kBadKey);
        EXPECT_EQ(decrypt("in", "out", key), Reason::kBadKey);
        EXPECT_EQ(readFile("out"), "keep me");
    }
    EXPECT_EQ(namesHere(), before);
}

TEST_F(Cipher, UnwritableOutputIsAnErrorAndLeavesNothingBehind) {
    writeFile("in", "plain");
    fs::create_directory("dir");
    writeFile("dir/kept", "x");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const std::set<std::string> before = namesHere();
    const char* const outputs[] = {"missing/out", "dir", "dir/", "fifo", "in/out", ""};
    for (const char* output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(encrypt("in", output, "abc"), Reason::kUnwritableOutput);
        EXPECT_EQ(namesHere(), before);
    }
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_EQ(readFile("in"), "plain");
    EXPECT_EQ(readFile("dir/kept"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator("dir"), fs::directory_iterator()), 1);
}

TEST_F(Cipher, InputThatIsNotARegularFileIsRefusedBeforeTheOutputIsTouched) {
    fs::create_directory("dir");
    fs::create_symlink("/dev/zero", "zeros");
    writeFile("out", "keep me");
    const std::set<std::string> before = namesHere();
    for (const char* input : {"dir", "/dev/zero", "zeros"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(encrypt(input, "out", "abc"), Reason::kUnreadableInput);
        EXPECT_EQ(encrypt(input, "new", "abc"), Reason::kUnreadableInput);
        EXPECT_EQ(readFile("out"), "keep me");
        EXPECT_EQ(namesHere(), before);
    }
}

// Reads the first readAtMost bytes written into the FIFO at path on a thread
// of its own, then closes its end. Its end is open from construction on, so a
// writer finds a reader; until the writer comes, and while it is slower than
// the reader, a read finds nothing, so it polls, up to a time limit.
class FifoReader {
public:
    FifoReader(const char* path, std::size_t readAtMost) {
        fd = ::open(path, O_RDONLY | O_NONBLOCK);
        reader = std::thread([this, readAtMost] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            char chunk[4096];
            while (received.size() < readAtMost && std::chrono::steady_clock::now() < giveUp) {
                const std::size_t want = std::min(readAtMost - received.size(), sizeof chunk);
                const ssize_t got = ::read(fd, chunk, want);
                if (got > 0) {
                    received.append(chunk, static_cast<std::size_t>(got));
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            ::close(fd);
        });
    }
    std::string finish() {
        reader.join();
        return received;
    }

private:
    int fd = -1;
    std::thread reader;
    std::string received;
};

TEST_F(Cipher, OutputThatIsNotARegularFileIsWrittenDirectlyAndEveryByteMustBeTaken) {
    // More than a pipe holds, so the writer must wait for the reader.
    const std::string data = randomBytes(1024 * 1024 + 3, 5);
    writeFile("in", data);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_symlink("/dev/null", "nothing");
    const std::set<std::string> before = namesHere();
    for (const char* output : {"/dev/null", "nothing"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(encrypt("in", output, "Key"), kDone);
    }
    {
        SCOPED_TRACE("a pipe with a reader");
        FifoReader reader("fifo", data.size());
        EXPECT_EQ(encrypt("in", "fifo", "Key"), kDone);
        EXPECT_TRUE(reader.finish() == xorWithKey(data, "Key"));
    }
    {
        // Were SIGPIPE not held off during the work, it would end the tests.
        SCOPED_TRACE("a reader that goes away");
        FifoReader reader("fifo", 10);
        EXPECT_EQ(encrypt("in", "fifo", "Key"), Reason::kUnwritableOutput);
        EXPECT_EQ(reader.finish().size(), 10u);
    }
    {
        SCOPED_TRACE("a device that takes nothing");
        EXPECT_EQ(encrypt("in", "/dev/full", "Key"), Reason::kUnwritableOutput);
    }
    EXPECT_EQ(namesHere(), before);
}

TEST_F(Cipher, TemporaryFilesOfRunsThatNoLongerExistAreRemovedAndNoOthers) {
    // A process that ended and was reaped: its id names no process now.
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = ".zentrocalc-" + std::to_string(child) + "-";
    const std::string alive = ".zentrocalc-" + std::to_string(getppid()) + "-";
    struct Case {
        std::string name;
        bool directory;
        bool removed;
    };
    const Case cases[] = {
        {dead + "aB3xYz", false, true},
        {alive + "aB3xYz", false, false},
        {dead + "aB3xYzz", false, false},
        {dead + "dirdir", true, false},
        {".zentrocalc-aB3xYz", false, false},
        {"zentrocalc-" + std::to_string(child) + "-aB3xYz", false, false},
    };
    for (const Case& c : cases) {
        if (c.directory) {
            fs::create_directory(c.name);
        } else {
            writeFile(c.name, "left over");
        }
    }
    writeFile("in", "abc");
    EXPECT_EQ(encrypt("in", "out", "Key"), kDone);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.name), !c.removed) << c.name;
    }
}

volatile sig_atomic_t alarmsSeen = 0;

// A signal that another part of the process handles (libFuzzer and profilers
// run timers) is left to its handler during the work, which goes on through
// every interrupted call: a handler taken over would end the tests here.
TEST_F(Cipher, ASignalHandledElsewhereIsLeftToItsHandlerDuringTheWork) {
    const std::string data = randomBytes(8 * 1024 * 1024, 9);
    writeFile("in", data);
    writeFile("out", "old");
    struct sigaction counting {};
    counting.sa_handler = [](int) { alarmsSeen = alarmsSeen + 1; };
    struct sigaction previousAction {};
    ASSERT_EQ(sigaction(SIGALRM, &counting, &previousAction), 0);
    const itimerval often = {{0, 200}, {0, 200}};
    const itimerval off = {{0, 0}, {0, 0}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &often, nullptr), 0);
    const Outcome outcome = encrypt("in", "out", "Key");
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previousAction, nullptr);
    EXPECT_EQ(outcome, kDone);
    EXPECT_TRUE(readFile("out") == xorWithKey(data, "Key"));
    EXPECT_GT(alarmsSeen, 0);
}

TEST_F(Cipher, ReplacedOutputIsCutToTheNewLengthAndKeepsItsMode) {
    writeFile("in", "ab");
    writeFile("out", "a much longer old content");
    fs::permissions("out", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(encrypt("in", "out", "K"), kDone);
    EXPECT_EQ(readFile("out"), xorWithKey("ab", "K"));
    EXPECT_EQ(fs::status("out").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// New content must not run with the rights of the old file's owner or group.
TEST_F(Cipher, ReplacedOutputDropsItsSetIdBits) {
    writeFile("in", "ab");
    writeFile("out", "old program");
    ASSERT_EQ(chmod("out", 06755), 0);
    EXPECT_EQ(encrypt("in", "out", "K"), kDone);
    struct stat status {};
    ASSERT_EQ(stat("out", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

// Only root can hand a file to someone else; a replaced output then stays its
// owner's, as it would if it had been written in place.
TEST_F(Cipher, ReplacedOutputKeepsItsOwnerWhenRunByRoot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give the output another owner";
    }
    writeFile("in", "ab");
    writeFile("out", "someone else's");
    ASSERT_EQ(chown("out", 4321, 8765), 0);
    EXPECT_EQ(encrypt("in", "out", "K"), kDone);
    struct stat status {};
    ASSERT_EQ(stat("out", &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
}

TEST_F(Cipher, NewOutputGetsTheUsualModeForTheUmask) {
    writeFile("in", "ab");
    const mode_t oldMask = umask(022);
    encrypt("in", "out", "K");
    umask(oldMask);
    struct stat status {};
    ASSERT_EQ(stat("out", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// What a command printed on standard output; false when it failed.
bool commandOutput(const std::string& command, std::string& printed) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    printed.clear();
    char chunk[4096];
    for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        printed.append(chunk, got);
    }
    return pclose(pipe) == 0;
}

// The file's ACL as getfacl writes it, without the header that names it.
std::string aclOf(const std::string& file) {
    std::string acl;
    EXPECT_TRUE(commandOutput("getfacl --omit-header '" + file + "'", acl)) << file;
    return acl;
}

// A new output gets exactly what a plain new file of its folder gets: the
// folder's default ACL, masked by the mode 0666 as for any new file, and no
// permission the cipher adds on top. A folder whose default ACL gives the
// group and others nothing keeps the deciphered text from them; a named
// user's entry keeps its writing.
TEST_F(Cipher, NewOutputGetsTheDefaultAclOfItsFolder) {
    std::string ignored;
    fs::create_directory("probe");
    if (!commandOutput("setfacl -d -m u::rw probe", ignored)) {
        GTEST_SKIP() << "no default ACLs here, or no setfacl";
    }
    struct Case {
        const char* what;
        const char* defaults;  // setfacl -d -m entries for the folder
    };
    const Case cases[] = {
        {"nothing for the group and others", "u::rw,g::-,o::-"},
        {"a named user may write", "u::rw,g::r,o::-,u:1:rw"},
        {"everyone may read", "u::rw,g::r,o::r"},
    };
    writeFile("in", "secret text\n");
    struct UsualMask {
        mode_t old = umask(022);
        ~UsualMask() {
            umask(old);
        }
    } const mask;
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string place = "folder" + std::to_string(folder++);
        fs::create_directory(place);
        ASSERT_TRUE(
            commandOutput(std::string("setfacl -d -m ") + c.defaults + " " + place, ignored));
        const int plain = ::open((place + "/plain").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(plain, 0);
        ::close(plain);
        EXPECT_EQ(encrypt("in", place + "/out", "Key"), kDone);
        EXPECT_EQ(aclOf(place + "/out"), aclOf(place + "/plain"));
        EXPECT_EQ(fs::status(place + "/out").permissions(),
                  fs::status(place + "/plain").permissions());
    }
}

TEST_F(Cipher, SameFileUnderAnyNameIsTransformedInPlace) {
    const std::string data = "secret data\n";
    struct Case {
        const char* what;
        const char* output;
    };
    const Case cases[] = {
        {"same name", "f"},
        {"another spelling", "./f"},
        {"through the directory", "../run/f"},
        {"symbolic link", "link"},
    };
    fs::create_directory("run");
    fs::current_path("run");
    fs::create_symlink("f", "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("f", data);
        EXPECT_EQ(encrypt("f", c.output, "Key"), kDone);
        EXPECT_EQ(readFile("f"), xorWithKey(data, "Key"));
        EXPECT_TRUE(fs::is_symlink("link"));
        EXPECT_EQ(decrypt(c.output, "f", "Key"), kDone);
        EXPECT_EQ(readFile("f"), data);
        EXPECT_EQ(namesHere(), (std::set<std::string>{"f", "link"}));
    }
    fs::current_path("..");
}

TEST_F(Cipher, HardLinkToTheInputIsRefusedAndBothNamesKeepTheirBytes) {
    writeFile("f", "secret");
    fs::create_hard_link("f", "g");
    EXPECT_EQ(encrypt("f", "g", "Key"), Reason::kOutputIsTheInput);
    EXPECT_EQ(readFile("f"), "secret");
    EXPECT_EQ(fs::hard_link_count("f"), 2u);
    EXPECT_EQ(namesHere(), (std::set<std::string>{"f", "g"}));
}

TEST_F(Cipher, InputOpensOnlyForAFileThatExists) {
    writeFile("f", "");
    EXPECT_TRUE(cripton::open_input("f"));
    for (const char* name : {"nothing", ""}) {
        SCOPED_TRACE(name);
        const auto opened = cripton::open_input(name);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.reason, Reason::kMissingInput);
    }
}

// The file the dialogue opened is the file read, even when another takes its
// name in between, and each call reads it from its start.
TEST_F(Cipher, TheOpenedInputIsTheFileRead) {
    writeFile("in", "first");
    const auto opened = cripton::open_input("in");
    ASSERT_TRUE(opened);
    writeFile("other", "second file");
    fs::rename("other", "in");
    for (const char* output : {"out", "again"}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(
            cripton::encrypt(*opened.value, output, "Key", cripton::Interrupt::kEndsTheProgram));
        EXPECT_EQ(readFile(output), xorWithKey("first", "Key"));
    }
}

// An input must hold exactly as many bytes as its size says: kernel files
// report 0 (and hold more) or a page (and hold less), as a file cut or grown
// during the work would. They are refused, and no output is left.
TEST_F(Cipher, InputWhoseSizeIsNotWhatCanBeReadIsRefused) {
    int tried = 0;
    for (const char* path : {"/proc/version", "/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/kernel/address_bits"}) {
        struct stat status {};
        const std::string content = readFile(path);
        if (::stat(path, &status) != 0 || content.empty() ||
            static_cast<std::size_t>(status.st_size) == content.size()) {
            continue;
        }
        SCOPED_TRACE(path);
        ++tried;
        EXPECT_EQ(encrypt(path, "out", "Key"), Reason::kUnreadableInput);
        EXPECT_EQ(namesHere(), std::set<std::string>{});
    }
    if (tried == 0) {
        GTEST_SKIP() << "no file here reports a size other than its content's";
    }
}

// Runs body in a child process and returns its exit status, or -1 when it
// did not exit by itself; what body sets up (limits) dies with the child.
int exitStatusInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// /proc/self/pagemap states 0 bytes and holds about 256 GiB: it is refused at
// its first block, with nothing written. The child's file-size limit only
// bounds a read that would go on: such a read fails the write instead.
TEST_F(Cipher, InputHoldingMoreThanItsSizeIsRefusedAtOnce) {
    const char* const path = "/proc/self/pagemap";
    const int probe = ::open(path, O_RDONLY);
    if (probe < 0) {
        GTEST_SKIP() << path << " cannot be read here";
    }
    ::close(probe);
    constexpr int kFailedToSetUp = 100;
    const int status = exitStatusInChild([path] {
        const rlimit limit{rlim_t{16} << 20, rlim_t{16} << 20};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return kFailedToSetUp;
        }
        const Outcome outcome = encrypt(path, "out", "Key");
        return outcome ? static_cast<int>(*outcome) : 99;
    });
    ASSERT_NE(status, kFailedToSetUp);
    EXPECT_EQ(status, static_cast<int>(Reason::kUnreadableInput));
    EXPECT_EQ(namesHere(), std::set<std::string>{});
}

// Needs about 2 GiB of free disk and some seconds, so it runs only when
// asked for: after touching the block loop, set ZENTROCALC_TEST_LARGE_FILES=1.
TEST_F(Cipher, KeyPositionStaysRightPastTwoGibibytes) {
    const char* asked = std::getenv("ZENTROCALC_TEST_LARGE_FILES");
    if (asked == nullptr || std::string(asked) != "1") {
        GTEST_SKIP() << "writes a 2 GiB file: set ZENTROCALC_TEST_LARGE_FILES=1 to run it";
    }
    const off_t size = (off_t{1} << 31) + 5;
    {
        writeFile("big", "");
        ASSERT_EQ(truncate("big", size), 0);  // sparse: all zero bytes
    }
    const std::string key = "abcdefghijk";
    EXPECT_EQ(encrypt("big", "out", key), kDone);
    ASSERT_EQ(fs::file_size("out"), static_cast<std::uintmax_t>(size));
    FILE* out = fopen("out", "rb");
    ASSERT_NE(out, nullptr);
    for (off_t n : {off_t{0}, (off_t{1} << 31) - 1, off_t{1} << 31, size - 1}) {
        ASSERT_EQ(fseeko(out, n, SEEK_SET), 0);
        EXPECT_EQ(fgetc(out), key[static_cast<std::size_t>(n % 11)]) << "byte " << n;
    }
    fclose(out);
}

}  // namespace
