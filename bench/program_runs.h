// Shared by the benchmarks that time the whole program against a plain
// command producing the same bytes: the benchmark's folder, runs without a
// shell with standard input and output redirected to files, alternating
// medians, and the count of write calls when strace is installed. The
// program they run is the one linked with the short pauses
// (ZENTROCALC_UNPAUSED_PROGRAM), so that a sleep's jitter does not drown the
// milliseconds measured.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "alternating_timer.h"

namespace programruns {

namespace fs = std::filesystem;

// Seconds taken by argv run in dir, reading input and writing output (a
// file, removed first, or a device such as /dev/null, which is left alone).
inline double timeRun(const fs::path& dir, const std::vector<std::string>& argv,
                      const fs::path& input, const fs::path& output) {
    if (fs::is_regular_file(fs::symlink_status(output))) {
        fs::remove(output);
    }
    return benchtimer::timeProgram(argv, input.c_str(), output.c_str(), dir.c_str());
}

// The benchmark's arguments, "[runs [directory]]" (7 runs and the temporary
// directory by default), and a fresh folder inside directory whose name
// starts with name: unique, so that two benchmarks at once keep apart.
struct Setting {
    int runs;
    fs::path dir;
};

inline Setting setUp(int argc, char** argv, const std::string& name) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::cout << "cannot make a folder in " << base << "\n";
        std::exit(1);
    }
    return {runs, pattern};
}

// write(2) calls of the program to standard output, or -1 without strace.
inline long countWrites(const fs::path& dir, const std::string& program, const fs::path& input) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        return -1;
    }
    const fs::path trace = dir / "trace.txt";
    timeRun(dir, {"strace", "-qq", "-e", "trace=write", "-o", trace.string(), program}, input,
            dir / "traced-output.txt");
    std::ifstream file(trace);
    long writes = 0;
    for (std::string line; std::getline(file, line);) {
        writes += line.rfind("write(1,", 0) == 0 ? 1 : 0;
    }
    return writes;
}

// Times the program on workInput against cat of reference, alternating, both
// writing to output (a file by default), and prints the medians and the
// ratio (the program's fixed start and exit, timed on a run that only
// leaves, subtracted). Returns the ratio.
inline double compareWithCat(const std::string& name, const fs::path& dir,
                             const std::string& program, const fs::path& workInput,
                             const fs::path& reference, int runs, fs::path out = {}) {
    const fs::path leaveInput = dir / "leave.txt";
    std::ofstream(leaveInput) << "x\n";
    if (out.empty()) {
        out = dir / "out.txt";
    }
    std::vector<double> work;
    std::vector<double> fixed;
    std::vector<double> cat;
    timeRun(dir, {program}, workInput, out);
    timeRun(dir, {"cat", reference.string()}, leaveInput, out);
    for (int i = 0; i < runs; ++i) {
        // Each round starts with another of the three, so that none always
        // runs just after the same one.
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
                case 0: work.push_back(timeRun(dir, {program}, workInput, out)); break;
                case 1: fixed.push_back(timeRun(dir, {program}, leaveInput, out)); break;
                default: cat.push_back(timeRun(dir, {"cat", reference.string()}, leaveInput, out));
            }
        }
    }
    const double own = benchtimer::median(work) - benchtimer::median(fixed);
    const double ratio = own / benchtimer::median(cat);
    std::cout << name << ": program " << own * 1e3 << " ms (start and exit subtracted), cat "
              << benchtimer::median(cat) * 1e3 << " ms, ratio " << ratio << " (goal at most 2)\n";
    return ratio;
}

// compareWithCat to a file, then the write calls counted against the rule:
// one write per 64 KiB of output plus one per prompt (the two shell commands
// count as prompts: each flushes too).
inline void compare(const std::string& name, const fs::path& dir, const std::string& program,
                    const fs::path& workInput, const fs::path& reference, long prompts, int runs) {
    compareWithCat(name, dir, program, workInput, reference, runs);
    const fs::path out = dir / "out.txt";
    timeRun(dir, {program}, workInput, out);
    const auto bytes = static_cast<long>(fs::file_size(out));
    const long writes = countWrites(dir, program, workInput);
    if (writes < 0) {
        std::cout << "  write calls: not counted (no strace)\n";
    } else {
        const long allowed = bytes / 65536 + 1 + prompts + 3;
        std::cout << "  write calls: " << writes << " for " << bytes << " bytes and " << prompts
                  << " prompts (rule: at most " << allowed << ")\n";
    }
}

}  // namespace programruns
