// Measures the password generator against the floor of any program that
// gives that many random bytes: `head -c 1e8 /dev/urandom`, and a plain C
// loop that asks getrandom for the bytes a password of that length draws
// (256/216 of them) in blocks of 64 KiB and writes 1e8 bytes to /dev/null in
// blocks of 64 KiB, and the same loop mapping the bytes to characters by the
// generator's rule in between. Rows, each per character and as a ratio to
// its floor measured in the same rounds:
//   - the generator call for 1e8 characters, against head;
//   - the whole program answering "v" with 1e8, its output to /dev/null,
//     less the same run with length 0 (start-up, the progress display and
//     the exit, which every run has), against head and the two C loops.
// The program is the one built with its fixed pauses compiled out.
//
// Usage: password_bench [rounds]: 7 rounds by default.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "alternating_timer.h"
#include "gencode.h"

namespace {

namespace fs = std::filesystem;
using benchtimer::Clock;

constexpr int kLength = 100000000;

double timeHead() {
    return benchtimer::timeProgram({"head", "-c", std::to_string(kLength), "/dev/urandom"},
                                   "/dev/null", "/dev/null");
}

double timeGenerator() {
    const auto start = Clock::now();
    const std::string password = genpassword::generator2(kLength);
    const double took = benchtimer::secondsSince(start);
    if (password.size() != static_cast<std::size_t>(kLength)) {
        std::printf("generator2 gave %zu characters\n", password.size());
        std::exit(1);
    }
    return took;
}

// The C floor: getrandom's bytes for a password of kLength, and kLength
// bytes written to /dev/null, both in blocks of 64 KiB.
double timeGetrandomLoop() {
    constexpr std::size_t kBlock = 64 * 1024;
    static unsigned char block[kBlock];
    const auto start = Clock::now();
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::size_t bytes = static_cast<std::size_t>(kLength) * 256 / 216;
    for (std::size_t done = 0; done < bytes; done += kBlock) {
        if (getrandom(block, kBlock, 0) != static_cast<ssize_t>(kBlock)) {
            std::printf("getrandom failed\n");
            std::exit(1);
        }
    }
    for (std::size_t done = 0; done < static_cast<std::size_t>(kLength); done += kBlock) {
        if (write(out, block, kBlock) != static_cast<ssize_t>(kBlock)) {
            std::printf("write failed\n");
            std::exit(1);
        }
    }
    close(out);
    return benchtimer::secondsSince(start);
}

// The same in plain C with the generator's rule between the two: each byte
// below 216 mapped to its character, the rest dropped, and the characters
// written in blocks of 64 KiB; only the stream and the program are left out.
double timeMappingLoop() {
    constexpr std::size_t kBlock = 64 * 1024;
    static const char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";
    static unsigned char random[kBlock];
    static char block[kBlock];
    const auto start = Clock::now();
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::size_t made = 0;
    std::size_t left = static_cast<std::size_t>(kLength);
    while (left > 0) {
        if (getrandom(random, kBlock, 0) != static_cast<ssize_t>(kBlock)) {
            std::printf("getrandom failed\n");
            std::exit(1);
        }
        for (std::size_t i = 0; i < kBlock && left > 0; ++i) {
            if (random[i] < 216) {
                block[made++] = kAlphabet[random[i] % 72];
                --left;
                if (made == kBlock || left == 0) {
                    if (write(out, block, made) != static_cast<ssize_t>(made)) {
                        std::exit(1);
                    }
                    made = 0;
                }
            }
        }
    }
    close(out);
    return benchtimer::secondsSince(start);
}

void writeInput(const fs::path& path, int length) {
    std::ofstream(path) << "v\n" << length << "\nx\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const double perCharacter = 1e9 / kLength;

    const std::vector<double> call =
        benchtimer::alternatingMedians(rounds, {timeHead, timeGenerator});
    std::printf("password of 1e8 characters, median of %d rounds\n", rounds);
    std::printf("  head -c 1e8 /dev/urandom  %8.1f ms  %5.2f ns per character\n", call[0] * 1e3,
                call[0] * perCharacter);
    std::printf("  generator2                %8.1f ms  %5.2f ns per character\n", call[1] * 1e3,
                call[1] * perCharacter);
    std::printf("  ratio                     %8.2f (goal at most 2)\n", call[1] / call[0]);

    const fs::path program = benchtimer::programUnderTest();
    if (!fs::exists(program)) {
        std::printf("no program at %s: whole-program row skipped\n", program.c_str());
        return 0;
    }
    // The program writes its history file in the working directory: it runs
    // in a fresh folder of its own.
    std::string pattern = (fs::temp_directory_path() / "password-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::printf("cannot create a temporary folder\n");
        return 1;
    }
    const fs::path dir = pattern;
    const fs::path empty = dir / "empty";
    const fs::path full = dir / "full";
    writeInput(empty, 0);
    writeInput(full, kLength);
    fs::current_path(dir);
    const auto runWith = [&](const fs::path& input) {
        return benchtimer::timeProgram({program.string()}, input.c_str(), "/dev/null");
    };
    const std::vector<double> whole = benchtimer::alternatingMedians(
        rounds, {timeHead, [&] { return runWith(empty); }, [&] { return runWith(full); },
                 timeGetrandomLoop, timeMappingLoop});
    const double work = whole[2] - whole[1];
    std::printf("program \"v\" of 1e8 characters less \"v\" of 0, median of %d rounds\n", rounds);
    std::printf("  head -c 1e8 /dev/urandom  %8.1f ms  %5.2f ns per character\n", whole[0] * 1e3,
                whole[0] * perCharacter);
    std::printf("  program (fixed %6.1f ms) %8.1f ms  %5.2f ns per character\n", whole[1] * 1e3,
                work * 1e3, work * perCharacter);
    std::printf("  ratio                     %8.2f (goal at most 2)\n", work / whole[0]);
    std::printf("  C getrandom loop          %8.1f ms  %5.2f ns per character\n", whole[3] * 1e3,
                whole[3] * perCharacter);
    std::printf("  ratio to the C loop       %8.2f (goal at most 1.1)\n", work / whole[3]);
    std::printf("  C loop mapping the bytes  %8.1f ms  %5.2f ns per character\n", whole[4] * 1e3,
                whole[4] * perCharacter);
    std::printf("  ratio to the mapping loop %8.2f (goal at most 1.1)\n", work / whole[4]);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
