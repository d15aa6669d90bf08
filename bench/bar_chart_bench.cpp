// Measures a bar chart ("5") of 1e5 values against a copy of the same bytes,
// both writing to a file:
//   - the whole program, the values typed through standard input, against
//     `cat` of the bytes the program printed (prompts included: 13 MB);
//   - the chart alone, Charts::writeBarChart of the data packed as the
//     program keeps them, on a file stream, against
//     writing the chart's bytes from memory in blocks of 128 KiB (3.8 MB),
//     so that the drawing's own cost shows apart from the dialogue's reads.
//
// Usage: bar_chart_bench [runs [directory]]: 7 runs by default; the files go
// to a fresh folder inside directory (default: the temporary directory).
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Charts.h"
#include "program_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kValues = 100000;

int valueAt(int i) {
    return i % 40 + 1;
}

std::string labelAt(int i) {
    return "etichetta " + std::to_string(i);
}

double timeChartAlone(const fs::path& out, const Charts::Data& data) {
    fs::remove(out);
    const auto start = benchtimer::Clock::now();
    {
        std::ofstream file(out, std::ios::binary);
        Charts::writeBarChart(file, "titolo", "x", "y", data);
    }
    return benchtimer::secondsSince(start);
}

double timeCopy(const fs::path& out, const std::string& bytes) {
    fs::remove(out);
    const auto start = benchtimer::Clock::now();
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    constexpr std::size_t kBlock = 128 * 1024;
    for (std::size_t done = 0; done < bytes.size(); done += kBlock) {
        const std::size_t size = std::min(kBlock, bytes.size() - done);
        if (write(fd, bytes.data() + done, size) != static_cast<ssize_t>(size)) {
            std::cout << "write failed\n";
            std::exit(1);
        }
    }
    close(fd);
    return benchtimer::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const programruns::Setting setting = programruns::setUp(argc, argv, "zentrocalc-chart-bench");
    const int runs = setting.runs;
    const fs::path dir = setting.dir;
    Charts::Data data;
    {
        std::ofstream input(dir / "chart.txt", std::ios::binary);
        input << "5\nBarre\ntitolo\nx\ny\n";
        for (int i = 0; i < kValues; ++i) {
            input << valueAt(i) << '\n' << labelAt(i) << '\n';
            Charts::addDatum(data, labelAt(i), valueAt(i));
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

    std::ostringstream chart;
    Charts::writeBarChart(chart, "titolo", "x", "y", data);
    const std::string bytes = chart.str();
    const std::vector<double> medians = benchtimer::alternatingMedians(
        runs, {[&] { return timeChartAlone(dir / "chart-out.txt", data); },
               [&] { return timeCopy(dir / "copy-out.txt", bytes); }});
    std::cout << "the chart alone (" << bytes.size() << " bytes): writeBarChart "
              << medians[0] * 1e3 << " ms, a copy of its bytes " << medians[1] * 1e3
              << " ms, ratio " << medians[0] / medians[1] << " (goal at most 2)\n";
    fs::remove_all(dir);
    return 0;
}
