// Text charts: a pie chart as a list of percentages and a bar chart of
// asterisks, one per unit, written to a stream they are given. The rule, in
// Charts.cpp, writes the charts of lists of labels and values line by line;
// the fast path, in Charts_packed.cpp, keeps a data set packed and gathers
// its charts into blocks of a fixed size, so that a chart of any length is
// written in big pieces from a small, fixed amount of memory. Both give the
// same bytes; the program draws from the packed data.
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
    // write it refused (the block, for a packed data set).
    kOutputFailed,
    // The values of a pie add up to 0: the title line and the rule were
    // written, and no share, since every one would be 0 divided by 0.
    // [decision: pie-zero-total]
    kZeroTotal,
    // No memory for one more datum (the data set is as it was) or for the
    // block a chart is gathered in (nothing was written).
    kNoMemory,
};

// --- The rule ---------------------------------------------------------------

// Writes the title line, the rule and one "label: share%" line per value,
// the share in the stream's default format. Empty lists give the title line
// and the rule alone. values must be at least as long as labels. Fails when
// out does, or with kZeroTotal.
outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values);

// Writes the title lines, the rule and one "label: ***" line per value, one
// asterisk per unit and none for 0 or less. Empty lists give the title lines
// and the rule alone. values must be at least as long as labels. Fails when
// out does.
outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const std::vector<std::string>& labels,
                                      const std::vector<int>& values);

// writePieChart and writeBarChart on standard output; a total of 0 writes no
// share and no message.
void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values);
void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values);

// --- The fast path: a packed data set ------------------------------------------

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

// The same charts of a packed data set, the same bytes as the rule's of its
// labels and values. Fail as the rule's, and with kNoMemory, before writing
// anything, when the block a chart is gathered in cannot be had.
outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const Data& data);
outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const Data& data);

}  // namespace Charts
