// Measures a bar chart ("5") of 1e5 values, typed through standard input,
// against `cat` of the same bytes the program printed, both writing to a
// file.
//
// Usage: bar_chart_bench [runs [directory]]: 7 runs by default; the files go
// to a fresh folder inside directory (default: the temporary directory).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "program_runs.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const auto [runs, dir] = programruns::setUp(argc, argv, "zentrocalc-chart-bench");
    constexpr int kValues = 100000;
    {
        std::ofstream input(dir / "chart.txt", std::ios::binary);
        input << "5\nBarre\ntitolo\nx\ny\n";
        for (int i = 0; i < kValues; ++i) {
            input << (i % 40 + 1) << "\netichetta " << i << '\n';
        }
        input << "-1\nx\n";
    }
    // The reference is what the program itself prints for this input.
    programruns::timeRun(dir, {benchtimer::programUnderTest()}, dir / "chart.txt",
                         dir / "reference.txt");
    // Prompts: the command, type, three titles, two per value, the end, the
    // last command.
    programruns::compare("bar chart of 1e5 values", dir, benchtimer::programUnderTest(),
                         dir / "chart.txt", dir / "reference.txt", 2L * kValues + 7, runs);
    fs::remove_all(dir);
    return 0;
}
