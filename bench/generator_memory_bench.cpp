// Measures the peak memory of the commands "g" and "v" against that of a
// plain session (the program started and left at once with "x"), each the
// peak resident set of the child as the kernel accounted it (wait4's
// rusage). The output goes to /dev/null. The goal: at most 16 MiB at any
// length, that is the plain session's peak plus a fixed amount.
//
// Usage: generator_memory_bench [--long]: the lengths 1e8 for "g" and "v";
// with --long also 1e9 and 2147483647 for "g" and 1e9 for "v" (seconds each).
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alternating_timer.h"

namespace {

namespace fs = std::filesystem;

constexpr long kGoalKiB = 16 * 1024;

long peakKiB(const fs::path& dir, const std::string& input) {
    const fs::path file = dir / "input.txt";
    std::ofstream(file) << input;
    return benchtimer::runProgram({benchtimer::programUnderTest()}, file.c_str(), "/dev/null",
                                  dir.c_str())
        .peakKiB;
}

}  // namespace

int main(int argc, char** argv) {
    const bool longer = argc > 1 && std::strcmp(argv[1], "--long") == 0;
    std::string pattern = (fs::temp_directory_path() / "zentrocalc-memory-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::printf("cannot create a temporary folder\n");
        return 1;
    }
    const fs::path dir = pattern;
    const long plain = peakKiB(dir, "x\n");
    std::printf("peak resident memory, plain session (\"x\"): %ld KiB\n", plain);
    struct Row {
        const char* command;
        const char* length;
    };
    std::vector<Row> rows = {{"g", "100000000"}, {"v", "100000000"}};
    if (longer) {
        rows.insert(rows.end(), {{"g", "1000000000"}, {"g", "2147483647"}, {"v", "1000000000"}});
    }
    for (const Row& row : rows) {
        const long peak = peakKiB(dir, std::string(row.command) + "\n" + row.length + "\nx\n");
        std::printf("  \"%s\" of %-10s  %8ld KiB  %5.2f times the plain session  %s\n", row.command,
                    row.length, peak, static_cast<double>(peak) / static_cast<double>(plain),
                    peak <= kGoalKiB ? "(within 16 MiB)" : "(beyond 16 MiB)");
    }
    fs::remove_all(dir);
    return 0;
}
