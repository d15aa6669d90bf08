// Text charts: a pie chart as a list of percentages and a bar chart of
// asterisks, one per unit.
#pragma once

#include <string>
#include <vector>

namespace Charts {

// Prints the title lines, the rule and one "label: share%" line per value. A
// total of 0 gets an Italian error message instead of the shares. values must
// be at least as long as labels.
void drawPieChart(std::string title, std::vector<std::string> labels, std::vector<int> values);

// Prints the title lines, the rule and one "label: ***" line per value, one
// asterisk per unit. values must be at least as long as labels.
void drawBarChart(std::string title, std::string xTitle, std::string yTitle,
                  std::vector<std::string> labels, std::vector<int> values);

}  // namespace Charts
