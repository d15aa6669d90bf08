// Pie and bar charts drawn as text on a stream. The lines are formatted
// into a block of fixed size that goes to the stream whole; the asterisks of
// a bar are filled in as runs, never one at a time.
#include "Charts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "outblock.h"

namespace {

const char kRule[] = "------------------------------------";

using outblock::kBlockSize;
using outblock::put;
using outblock::room;
using OutputBlock = outblock::Block;

void put(OutputBlock& block, const std::string& text) {
    put(block, text.data(), text.size());
}

void putLine(OutputBlock& block, const char* lead, std::size_t leadSize, const std::string& text) {
    put(block, lead, leadSize);
    put(block, text);
    put(block, "\n", 1);
}

// A bar may be as long as the largest int: it is filled into the block in
// runs, never needing a string of its own length.
void putAsterisks(OutputBlock& block, int count) {
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0 && !block.failed) {
        const std::size_t taken = std::min(room(block), left);
        std::memset(block.bytes + block.used, '*', taken);
        block.used += taken;
        left -= taken;
    }
}

// A line "label: ***": filled in place when it fits in the block, as most
// do; otherwise piece by piece across blocks.
void putBarLine(OutputBlock& block, const std::string& label, int value) {
    const std::size_t stars = value > 0 ? static_cast<std::size_t>(value) : 0;
    const std::size_t size = label.size() + 2 + stars + 1;
    if (size > kBlockSize - block.used) {
        put(block, label);
        put(block, ": ", 2);
        putAsterisks(block, value);
        put(block, "\n", 1);
        return;
    }
    char* at = block.bytes + block.used;
    std::memcpy(at, label.data(), label.size());
    at += label.size();
    at[0] = ':';
    at[1] = ' ';
    std::memset(at + 2, '*', stars);
    at[2 + stars] = '\n';
    block.used += size;
}

// The share as the stream's default format prints a double: six
// significant digits in general notation, trailing zeros dropped.
void putShare(OutputBlock& block, double share) {
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%g", share);
    put(block, text, static_cast<std::size_t>(std::max(size, 0)));
}

outcome::Status<Charts::Reason> finish(OutputBlock& block) {
    outblock::emit(block);
    if (block.failed) {
        return outcome::failure<std::monostate>(Charts::Reason::kOutputFailed);
    }
    return outcome::done<Charts::Reason>();
}

}  // namespace

namespace Charts {

outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values) {
    char bytes[kBlockSize];
    OutputBlock block{out, bytes, 0, false};
    static const char kLead[] = "Grafico a torta: ";
    putLine(block, kLead, sizeof kLead - 1, title);
    putLine(block, kRule, sizeof kRule - 1, "");
    // 64 bits hold the sum of any number of ints a vector can hold without
    // overflow, so the shares stay right beyond the largest int.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        total += values[i];
    }
    if (total == 0 && !labels.empty()) {
        const auto written = finish(block);
        return written ? outcome::failure<std::monostate>(Reason::kZeroTotal) : written;
    }
    for (std::size_t i = 0; i < labels.size() && !block.failed; ++i) {
        put(block, labels[i]);
        put(block, ": ", 2);
        putShare(block, static_cast<double>(values[i]) / static_cast<double>(total) * 100.0);
        put(block, "%\n", 2);
    }
    return finish(block);
}

outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values) {
    char bytes[kBlockSize];
    OutputBlock block{out, bytes, 0, false};
    static const char kLead[] = "Grafico a barre: ";
    static const char kX[] = "Asse X: ";
    static const char kY[] = "Asse Y: ";
    putLine(block, kLead, sizeof kLead - 1, title);
    putLine(block, kX, sizeof kX - 1, xTitle);
    putLine(block, kY, sizeof kY - 1, yTitle);
    putLine(block, kRule, sizeof kRule - 1, "");
    for (std::size_t i = 0; i < labels.size() && !block.failed; ++i) {
        putBarLine(block, labels[i], values[i]);
    }
    return finish(block);
}

void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values) {
    writePieChart(std::cout, title, labels, values);
}

void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values) {
    writeBarChart(std::cout, title, xTitle, yTitle, labels, values);
}

}  // namespace Charts
