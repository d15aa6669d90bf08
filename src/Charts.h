// Text charts: a pie chart as a list of percentages and a bar chart of
// asterisks, one per unit. The charts are written to a stream they are given,
// gathered into blocks of a fixed size, so that a chart of any length is
// written in big pieces from a small, fixed amount of memory.
// [decision: charts-in-blocks]
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace Charts {

enum class Reason {
    // The stream failed (standard output does after one of its writes
    // failed, and once Ctrl-C cancels the command): the chart stopped at the
    // block it refused.
    kOutputFailed,
    // The values of a pie add up to 0: the title line and the rule were
    // written, and no share, since every one would be 0 divided by 0.
    // [decision: pie-zero-total]
    kZeroTotal,
    // No memory for one more datum (the data set is as it was) or for the
    // block a chart is gathered in (nothing was written).
    kNoMemory,
};

// A block of a packed data set: its bytes, allocated by the C library and
// given back to it, size of them used.
struct FreeBlock {
    void operator()(char* bytes) const;
};
struct DataBlock {
    std::unique_ptr<char[], FreeBlock> bytes;
    std::size_t size;
    std::size_t capacity;
};

// A data set as it is typed, packed: each datum's value and label bytes one
// after the other, in blocks that never move once begun. A long data set then
// takes little more memory than its labels' bytes, where lists of strings
// take 32 bytes a label and copy themselves each time they grow.
// [decision: chart-data-packed]
struct Data {
    std::vector<DataBlock> blocks;
    std::size_t count = 0;
};

// Adds a datum after those already in data; kNoMemory, with data as it was,
// when there is no room for it.
outcome::Status<Reason> addDatum(Data& data, std::string_view label, int value);

// Writes the title line, the rule and one "label: share%" line per value,
// the share in the stream's default format. Empty lists give the title line
// and the rule alone. values must be at least as long as labels. Fails when
// out does, with kZeroTotal, or with kNoMemory before writing anything.
outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values);

// Writes the title lines, the rule and one "label: ***" line per value, one
// asterisk per unit and none for 0 or less. Empty lists give the title lines
// and the rule alone. values must be at least as long as labels. Fails when
// out does, or with kNoMemory before writing anything.
outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values);

// The same charts of a packed data set.
outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const Data& data);
outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const Data& data);

// writePieChart on standard output; a total of 0 writes no share and no
// message.
void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values);

// writeBarChart on standard output.
void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values);

}  // namespace Charts
