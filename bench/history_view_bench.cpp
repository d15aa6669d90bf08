// Measures the history view ("@" then "v") against `cat` of the same bytes:
//   - a history file of 1e6 lines (2 MB), both writing to a file, with the
//     program's write calls counted where strace is installed;
//   - with --gib, a history file of 2 GiB, both writing to /dev/null, where
//     the cost of reading the file and checking it is all there is.
// The reference is the history file as written; each run records "@" and
// "x", two lines more, negligible against the file.
//
// Usage: history_view_bench [--gib] [runs [directory]]: 7 runs by default;
// the files go to a fresh folder inside directory (default: the temporary
// directory).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "program_runs.h"

namespace {

namespace fs = std::filesystem;

// A history of three short commands in turn, lines lines long.
void writeHistory(const fs::path& path, long long lines) {
    std::string block;
    for (int i = 0; i < (1 << 20) / 2; ++i) {
        block += i % 3 == 0 ? "a\n" : i % 3 == 1 ? "e\n" : "#\n";
    }
    std::ofstream history(path, std::ios::binary);
    const long long perBlock = static_cast<long long>(block.size() / 2);
    for (long long done = 0; done < lines; done += perBlock) {
        const long long now = std::min(perBlock, lines - done);
        history.write(block.data(), static_cast<std::streamsize>(now * 2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool gib = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gib") == 0) {
            gib = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    const auto [runs, dir] =
        programruns::setUp(static_cast<int>(args.size()), args.data(), "zentrocalc-history-bench");
    std::ofstream(dir / "view.txt") << "@\nv\nx\n";

    writeHistory(dir / "function_history.txt", 1000000);
    fs::copy_file(dir / "function_history.txt", dir / "reference.txt");
    programruns::compare("history view of 1e6 lines", dir, benchtimer::programUnderTest(),
                         dir / "view.txt", dir / "reference.txt", 3, runs);
    if (gib) {
        // 2^30 lines of 2 bytes. The reference is the same file under
        // another name, so that both read bytes in the page cache.
        writeHistory(dir / "function_history.txt", 1LL << 30);
        fs::remove(dir / "reference.txt");
        fs::create_hard_link(dir / "function_history.txt", dir / "reference.txt");
        programruns::compareWithCat("history view of 2 GiB to /dev/null", dir,
                                    benchtimer::programUnderTest(), dir / "view.txt",
                                    dir / "reference.txt", runs, "/dev/null");
    }
    fs::remove_all(dir);
    return 0;
}
