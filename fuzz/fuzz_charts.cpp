// Fuzz target for the text charts. Input, one item a line: the chart type
// ("Barre", "barre" or anything starting with B or b draws bars, the rest a
// pie), the title, for bars the two axis titles, then pairs of a value and a
// label. Values are read as decimal numbers clamped to the signed 32-bit
// range, so pie totals overflow freely; the labels never outnumber the values.
// A bar chart must be exactly its lines, however its blocks fall, and a
// chart of the data packed must give the bytes and the outcome of the rule's
// chart of the lists.
// The pair compared: Charts::writeBarChart and Charts::writePieChart of a
// packed Charts::Data against the same charts of the lists.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Charts.h"
#include "fuzz_support.h"

namespace {

// A bar has one asterisk per unit with no scaling, so a bar of millions is a
// legitimate megabyte line; the bars here stay short to keep runs fast.
constexpr long long kLongestBar = 10000;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int clampedValue(const std::string& line, bool bar) {
    long long value = std::strtoll(line.c_str(), nullptr, 10);
    value = std::max<long long>(std::numeric_limits<int>::min(),
                                std::min<long long>(std::numeric_limits<int>::max(), value));
    if (bar) {
        value = std::min(value, kLongestBar);
    }
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::vector<std::string> lines = splitLines(fuzzsupport::asText(data, size));
    const std::string& type = lines[0];
    const bool bar = !type.empty() && (type[0] == 'B' || type[0] == 'b');
    std::size_t next = 1;
    auto take = [&]() { return next < lines.size() ? lines[next++] : std::string(); };
    const std::string title = take();
    const std::string xTitle = bar ? take() : std::string();
    const std::string yTitle = bar ? take() : std::string();
    std::vector<int> values;
    std::vector<std::string> labels;
    while (next < lines.size()) {
        values.push_back(clampedValue(lines[next++], bar));
        if (next < lines.size()) {
            labels.push_back(lines[next++]);
        }
    }
    Charts::Data packed;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!Charts::addDatum(packed, labels[i], values[i])) {
            std::abort();
        }
    }
    std::ostringstream byRule;
    std::ostringstream byPackedData;
    const auto ruled = bar ? Charts::writeBarChart(byRule, title, xTitle, yTitle, labels, values)
                           : Charts::writePieChart(byRule, title, labels, values);
    const auto fast = bar ? Charts::writeBarChart(byPackedData, title, xTitle, yTitle, packed)
                          : Charts::writePieChart(byPackedData, title, packed);
    if (ruled.ok() != fast.ok() || (!ruled && ruled.reason != fast.reason) ||
        byRule.str() != byPackedData.str()) {
        fuzzsupport::fail("the packed chart differs from the rule's");
    }
    if (bar) {
        // Whatever the lines, the bytes must be exactly the lines, one after
        // the other.
        const std::ostringstream& out = byPackedData;
        std::string expected = "Grafico a barre: " + title + "\nAsse X: " + xTitle +
                               "\nAsse Y: " + yTitle + "\n------------------------------------\n";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            expected += labels[i] + ": " +
                        std::string(static_cast<std::size_t>(std::max(values[i], 0)), '*') + "\n";
        }
        if (out.str() != expected) {
            std::abort();
        }
    }
    return 0;
}
