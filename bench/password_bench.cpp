// Measures the password generator against the floor of any program that
// gives that many random bytes: `head -c 1e8 /dev/urandom`. Two rows, each
// per character and as a ratio to head measured in the same rounds:
//   - the generator call for 1e8 characters;
//   - the whole program answering "v" with 1e8, its output to /dev/null,
//     less the same run with length 0 (start-up, the progress display and
//     the exit pause, which every run has).
//
// Usage: password_bench [rounds]: 7 rounds by default.
#include <sys/stat.h>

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

    const fs::path program = ZENTROCALC_PROGRAM;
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
        rounds, {timeHead, [&] { return runWith(empty); }, [&] { return runWith(full); }});
    const double work = whole[2] - whole[1];
    std::printf("program \"v\" of 1e8 characters less \"v\" of 0, median of %d rounds\n", rounds);
    std::printf("  head -c 1e8 /dev/urandom  %8.1f ms  %5.2f ns per character\n", whole[0] * 1e3,
                whole[0] * perCharacter);
    std::printf("  program (fixed %6.1f ms) %8.1f ms  %5.2f ns per character\n", whole[1] * 1e3,
                work * 1e3, work * perCharacter);
    std::printf("  ratio                     %8.2f (goal at most 2)\n", work / whole[0]);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
