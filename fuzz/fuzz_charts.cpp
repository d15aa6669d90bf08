// Fuzz target for the text charts. Input, one item a line: the chart type
// ("Barre", "barre" or anything starting with B or b draws bars, the rest a
// pie), the title, for bars the two axis titles, then pairs of a value and a
// label. Values are read as decimal numbers clamped to the signed 32-bit
// range, so pie totals overflow freely; the labels never outnumber the values.
// A bar chart must be exactly its lines, however its blocks fall.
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
    if (bar) {
        // The chart is gathered into blocks: whatever the lines, its bytes
        // must be exactly the lines, one after the other.
        std::ostringstream out;
        Charts::writeBarChart(out, title, xTitle, yTitle, labels, values);
        std::string expected = "Grafico a barre: " + title + "\nAsse X: " + xTitle +
                               "\nAsse Y: " + yTitle + "\n------------------------------------\n";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            expected += labels[i] + ": " +
                        std::string(static_cast<std::size_t>(std::max(values[i], 0)), '*') + "\n";
        }
        if (out.str() != expected) {
            std::abort();
        }
    } else {
        fuzzsupport::DiscardBuffer discard;
        fuzzsupport::CoutRedirect redirect(&discard);
        Charts::drawPieChart(title, labels, values);
    }
    return 0;
}
