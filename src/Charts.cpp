// The charts' rule: each line of a chart written straight to the stream, from
// lists of labels and values. The program draws its charts from a packed data
// set through the fast path in Charts_packed.cpp, which a test compares with
// this rule.
#include "Charts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>

namespace Charts {

namespace {

const char kRule[] = "------------------------------------";

// A bar in runs, so that even the longest needs no string of its length;
// it stops once the stream fails.
void writeAsterisks(std::ostream& out, int count) {
    static const char kRun[] = "****************************************************************";
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0 && out) {
        const std::size_t taken = std::min(left, sizeof kRun - 1);
        out.write(kRun, static_cast<std::streamsize>(taken));
        left -= taken;
    }
}

outcome::Status<Reason> written(const std::ostream& out) {
    return out ? outcome::done<Reason>() : outcome::failed(Reason::kOutputFailed);
}

}  // namespace

outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values) {
    out << "Grafico a torta: " << title << '\n' << kRule << '\n';
    // Summed wide: the total of many ints is beyond an int.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        total += values[i];
    }
    if (total == 0 && !labels.empty()) {
        return out ? outcome::failed(Reason::kZeroTotal) : written(out);
    }
    for (std::size_t i = 0; i < labels.size() && out; ++i) {
        out << labels[i] << ": "
            << static_cast<double>(values[i]) / static_cast<double>(total) * 100.0 << "%\n";
    }
    return written(out);
}

outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values) {
    out << "Grafico a barre: " << title << "\nAsse X: " << xTitle << "\nAsse Y: " << yTitle << '\n'
        << kRule << '\n';
    for (std::size_t i = 0; i < labels.size() && out; ++i) {
        out << labels[i] << ": ";
        writeAsterisks(out, values[i]);
        out << '\n';
    }
    return written(out);
}

void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values) {
    writePieChart(std::cout, title, labels, values);
}

void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values) {
    writeBarChart(std::cout, title, xTitle, yTitle, labels, values);
}

}  // namespace Charts
