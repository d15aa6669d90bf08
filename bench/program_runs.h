// Shared by the benchmarks that time the whole program against a plain
// command producing the same bytes: runs without a shell, standard input and
// output redirected to files, alternating medians, and the count of write
// calls when strace is installed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace programruns {

namespace fs = std::filesystem;

// Seconds taken by argv run in dir, reading input and writing output (both
// files; the output is removed first).
inline double timeRun(const fs::path& dir, const std::vector<std::string>& argv,
                      const fs::path& input, const fs::path& output) {
    fs::remove(output);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cout << argv[0] << " failed\n";
        std::exit(1);
    }
    return took.count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// Times the program on workInput against cat of reference, alternating, and
// prints the medians, the ratio (the program's fixed start and exit, timed
// on a run that only leaves, subtracted) and the write count against the
// rule: one write per 64 KiB of output plus one per prompt (the two shell
// commands and the farewell's pause count as prompts: each flushes too).
inline void compare(const std::string& name, const fs::path& dir, const std::string& program,
                    const fs::path& workInput, const fs::path& reference, long prompts, int runs) {
    const fs::path leaveInput = dir / "leave.txt";
    std::ofstream(leaveInput) << "x\n";
    const fs::path out = dir / "out.txt";
    std::vector<double> work;
    std::vector<double> fixed;
    std::vector<double> cat;
    timeRun(dir, {program}, workInput, out);
    timeRun(dir, {"cat", reference.string()}, leaveInput, out);
    for (int i = 0; i < runs; ++i) {
        work.push_back(timeRun(dir, {program}, workInput, out));
        fixed.push_back(timeRun(dir, {program}, leaveInput, out));
        cat.push_back(timeRun(dir, {"cat", reference.string()}, leaveInput, out));
    }
    timeRun(dir, {program}, workInput, out);
    const auto bytes = static_cast<long>(fs::file_size(out));
    const double own = median(work) - median(fixed);
    std::cout << name << ": program " << own * 1e3 << " ms (start and exit subtracted), cat "
              << median(cat) * 1e3 << " ms, ratio " << own / median(cat) << "\n";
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
