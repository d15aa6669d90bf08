// Unit tests of the text charts: pie shares in the default format, a total of 0 or beyond the
// largest int, bars of one asterisk per unit, empty lists.
#include "Charts.h"

#include <gtest/gtest.h>

#include <limits>

#include "test_support.h"

namespace {

using testsupport::runWithConsole;

const std::string kRule = "------------------------------------\n";

std::string pie(const std::string& title, const std::vector<std::string>& labels,
                const std::vector<int>& values) {
    return runWithConsole([&] { Charts::drawPieChart(title, labels, values); });
}

std::string bar(const std::string& title, const std::vector<std::string>& labels,
                const std::vector<int>& values) {
    return runWithConsole([&] { Charts::drawBarChart(title, "x", "y", labels, values); });
}

TEST(PieChart, PrintsEachShareInTheDefaultFormat) {
    struct Row {
        std::vector<std::string> labels;
        std::vector<int> values;
        std::string lines;
    };
    const Row rows[] = {
        {{"a"}, {3}, "a: 100%\n"},
        {{"a", "b"}, {1, 2}, "a: 33.3333%\nb: 66.6667%\n"},
        {{"a", "b"}, {1, 7}, "a: 12.5%\nb: 87.5%\n"},
        {{"a", "b", "c", "d"}, {1, 2, 3, 4}, "a: 10%\nb: 20%\nc: 30%\nd: 40%\n"},
        {{"a", "b"}, {0, 5}, "a: 0%\nb: 100%\n"},
        {{"a", "b"}, {1, 13}, "a: 7.14286%\nb: 92.8571%\n"},
        {{"a", "b"}, {1, 1999999}, "a: 5e-05%\nb: 99.9999%\n"},
        {{"", "due parole"}, {1, 1}, ": 50%\ndue parole: 50%\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pie("T", row.labels, row.values), "Grafico a torta: T\n" + kRule + row.lines);
    }
}

// The total of two largest ints does not fit an int; summed wide it still
// gives each half.
TEST(PieChart, SumsATotalBeyondTheLargestInt) {
    EXPECT_EQ(
        pie("", {"a", "b"}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}),
        "Grafico a torta: \n" + kRule + "a: 50%\nb: 50%\n");
}

TEST(PieChart, ATotalOfZeroGetsAMessageInsteadOfShares) {
    const std::string out = pie("Vuoto", {"a", "b"}, {0, 0});
    EXPECT_EQ(out.rfind("Grafico a torta: Vuoto\n" + kRule + "Errore", 0), 0u) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
    EXPECT_EQ(out.find('%'), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
}

TEST(BarChart, PrintsOneAsteriskPerUnitAndNoneForZeroOrLess) {
    EXPECT_EQ(runWithConsole([] {
                  Charts::drawBarChart("Vendite mensili", "mesi", "", {"gen", "", "feb mar", "x"},
                                       {5, 0, 1, -3});
              }),
              "Grafico a barre: Vendite mensili\nAsse X: mesi\nAsse Y: \n" + kRule +
                  "gen: *****\n: \nfeb mar: *\nx: \n");
}

// Longer than any piece the bar is written in.
TEST(BarChart, ALongBarHasExactlyItsLength) {
    const std::string out = bar("", {"a"}, {10000});
    const std::string head = "Grafico a barre: \nAsse X: x\nAsse Y: y\n" + kRule + "a: ";
    EXPECT_EQ(out, head + std::string(10000, '*') + "\n");
}

TEST(Charts, EmptyListsPrintOnlyTheTitleLinesAndTheRule) {
    EXPECT_EQ(pie("T", {}, {}), "Grafico a torta: T\n" + kRule);
    EXPECT_EQ(bar("T", {}, {}), "Grafico a barre: T\nAsse X: x\nAsse Y: y\n" + kRule);
}

}  // namespace
