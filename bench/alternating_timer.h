// Timing helpers shared by the benchmarks: measurements taken in turns, so
// that a machine growing busier or quieter weighs on each alike, reported as
// medians; and the wall time of a child program run without a shell.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace benchtimer {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs every measure once as a warm-up, then runs rounds in which each
// measure runs once, the first of the round moving on by one each time.
// Returns the median seconds of each measure, in the order given.
inline std::vector<double> alternatingMedians(
    int rounds, const std::vector<std::function<double()>>& measures) {
    std::vector<std::vector<double>> times(measures.size());
    for (const auto& measure : measures) {
        measure();
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < measures.size(); ++k) {
            const std::size_t which = (static_cast<std::size_t>(round) + k) % measures.size();
            times[which].push_back(measures[which]());
        }
    }
    std::vector<double> medians;
    for (const auto& list : times) {
        medians.push_back(median(list));
    }
    return medians;
}

// The program the whole-program benchmarks run: the one linked with the short
// pauses, or the one that ZENTROCALC_BENCH_PROGRAM names, to measure
// another build (an earlier one, say) the same way.
#ifdef ZENTROCALC_UNPAUSED_PROGRAM
inline std::string programUnderTest() {
    const char* named = std::getenv("ZENTROCALC_BENCH_PROGRAM");
    return named != nullptr && *named != '\0' ? named : ZENTROCALC_UNPAUSED_PROGRAM;
}
#endif

// What a child program's run took: the wall time, and its peak resident
// memory as the kernel accounted it (wait4's ru_maxrss, in KiB).
struct ProgramRun {
    double seconds;
    long peakKiB;
};

// Runs the program argv[0] (searched on PATH) with standard input from input
// and standard output to output (created or emptied), in directory when one
// is given; exits the benchmark when the program fails.
inline ProgramRun runProgram(const std::vector<std::string>& argv, const char* input,
                             const char* output, const char* directory = nullptr) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (directory != nullptr && chdir(directory) != 0) {
            _exit(126);
        }
        const int in = open(input, O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const double took = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {took, usage.ru_maxrss};
}

// Seconds taken by the program, run as runProgram runs it.
inline double timeProgram(const std::vector<std::string>& argv, const char* input,
                          const char* output, const char* directory = nullptr) {
    return runProgram(argv, input, output, directory).seconds;
}

}  // namespace benchtimer
