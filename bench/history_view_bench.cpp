// Measures the history view ("@" then "v") of a history file of 1e6 lines
// against `cat` of the same file, both writing to a file.
//
// Usage: history_view_bench [runs [directory]]: 7 runs by default; the files
// go to a fresh folder inside directory (default: the temporary directory).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "program_runs.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const auto [runs, dir] = programruns::setUp(argc, argv, "zentrocalc-history-bench");
    {
        std::ofstream history(dir / "function_history.txt", std::ios::binary);
        for (int i = 0; i < 1000000; ++i) {
            history << (i % 3 == 0 ? "a" : i % 3 == 1 ? "e" : "#") << '\n';
        }
    }
    // The view's own input; the reference is the history file as written.
    std::ofstream(dir / "view.txt") << "@\nv\nx\n";
    fs::copy_file(dir / "function_history.txt", dir / "reference.txt");
    // Each run records "@" and "x": two lines more, negligible against 1e6.
    programruns::compare("history view of 1e6 lines", dir, ZENTROCALC_PROGRAM, dir / "view.txt",
                         dir / "reference.txt", 3, runs);
    fs::remove_all(dir);
    return 0;
}
