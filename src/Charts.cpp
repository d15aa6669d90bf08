// Pie and bar charts drawn as text.
#include "Charts.h"

namespace Charts {

void drawPieChart(std::string /*title*/, std::vector<std::string> /*labels*/,
                  std::vector<int> /*values*/) {}

void drawBarChart(std::string /*title*/, std::string /*xTitle*/, std::string /*yTitle*/,
                  std::vector<std::string> /*labels*/, std::vector<int> /*values*/) {}

}  // namespace Charts
