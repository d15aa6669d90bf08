// Unit tests of the text charts: pie shares in the default format, a total of 0 or beyond the
// largest int, bars of one asterisk per unit, empty lists, charts longer than a block, the packed
// data's charts against the rule's, a stream that refuses bytes.
#include "Charts.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>

#include "sandbox.h"
#include "sanitizers.h"
#include "test_support.h"

namespace {

using testsupport::RefusingBuffer;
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
        {{"a", "b"}, {-1, 3}, "a: -50%\nb: 150%\n"},
        {{"a", "b"},
         {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
         "a: 2.14748e+11%\nb: -2.14748e+11%\n"},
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

// The tool reports the total of 0 and writes no share; the message is the
// handler's (charts/pie_total_zero_or_beyond_int).
TEST(PieChart, ATotalOfZeroIsAReasonAndWritesNoShare) {
    std::ostringstream out;
    const auto drawn = Charts::writePieChart(out, "Vuoto", {"a", "b"}, {0, 0});
    ASSERT_FALSE(drawn);
    EXPECT_EQ(drawn.reason, Charts::Reason::kZeroTotal);
    EXPECT_EQ(out.str(), "Grafico a torta: Vuoto\n" + kRule);
    EXPECT_EQ(pie("Vuoto", {"a", "b"}, {0, 0}), "Grafico a torta: Vuoto\n" + kRule);
}

TEST(BarChart, PrintsOneAsteriskPerUnitAndNoneForZeroOrLess) {
    EXPECT_EQ(runWithConsole([] {
                  Charts::drawBarChart("Vendite mensili", "mesi", "", {"gen", "", "feb mar", "x"},
                                       {5, 0, 1, -3});
              }),
              "Grafico a barre: Vendite mensili\nAsse X: mesi\nAsse Y: \n" + kRule +
                  "gen: *****\n: \nfeb mar: *\nx: \n");
}

// Longer than the block the chart is gathered in, alone and after lines
// that leave the block partly filled, so that runs of asterisks and lines
// are cut at a block's end.
TEST(BarChart, BarsAndLinesCrossingBlocksKeepExactlyTheirBytes) {
    const std::string head = "Grafico a barre: \nAsse X: x\nAsse Y: y\n" + kRule;
    EXPECT_EQ(bar("", {"a"}, {300000}), head + "a: " + std::string(300000, '*') + "\n");
    std::vector<std::string> labels;
    std::vector<int> values;
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        labels.push_back("etichetta " + std::to_string(i));
        values.push_back(i % 37);
        lines += labels.back() + ": " + std::string(static_cast<std::size_t>(i % 37), '*') + "\n";
    }
    labels.push_back("lunga");
    values.push_back(200000);
    lines += "lunga: " + std::string(200000, '*') + "\n";
    EXPECT_EQ(bar("", labels, values), head + lines);
}

// The data set is kept packed in blocks: labels whose sizes take one, two
// and three bytes to write, one longer than the first block and one longer
// than the blocks after it, between enough short ones to fill several
// blocks, all come back whole and in order.
TEST(BarChart, APackedDataSetGivesBackEveryLabelAcrossItsBlocks) {
    const std::size_t sizes[] = {0, 1, 127, 128, 16383, 16384, 70000, std::size_t{3} << 20};
    Charts::Data data;
    std::string lines;
    for (int i = 0; i < 200000; ++i) {
        const std::size_t size =
            i % 25000 == 0 ? sizes[(i / 25000) % 8] : static_cast<std::size_t>(8 + i % 9);
        const std::string label(size, static_cast<char>('a' + i % 26));
        const int value = i % 5;
        ASSERT_TRUE(Charts::addDatum(data, label, value));
        lines += label + ": " + std::string(static_cast<std::size_t>(value), '*') + "\n";
    }
    EXPECT_EQ(data.count, 200000u);
    EXPECT_GT(data.blocks.size(), 3u);
    std::ostringstream out;
    ASSERT_TRUE(Charts::writeBarChart(out, "", "x", "y", data));
    EXPECT_TRUE(out.str() == "Grafico a barre: \nAsse X: x\nAsse Y: y\n" + kRule + lines);
}

// Seeded lists of labels and values: labels of any bytes whose sizes take
// one or two bytes to pack, values small and large of either sign, now and
// then bars longer than a block, and pies whose values cancel out.
struct SeededData {
    std::vector<std::string> labels;
    std::vector<int> values;
};

SeededData seededData(unsigned seed) {
    std::mt19937 engine(seed);
    SeededData data;
    const std::size_t count = seed % 10 == 0 ? 3000 : engine() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t sizes[] = {0, 1, 7, 15, 127, 128, 300};
        std::string label(engine() % 8 == 0 ? sizes[engine() % 7] : engine() % 20, ' ');
        for (char& byte : label) {
            byte = static_cast<char>(engine() >> 24);
        }
        const int kinds[] = {static_cast<int>(engine() % 70),
                             static_cast<int>(engine() % 200) - 100,
                             static_cast<int>(engine() % 300000), std::numeric_limits<int>::max(),
                             std::numeric_limits<int>::min()};
        // Mostly short bars; the largest ints for pies whose total is
        // beyond an int (the bar charts take them down).
        const auto kind = static_cast<unsigned>(engine() % 100);
        const int value = kind < 60   ? kinds[0]
                          : kind < 97 ? kinds[1]
                          : kind < 98 ? kinds[2]
                                      : kinds[3 + kind % 2];
        data.labels.push_back(label);
        data.values.push_back(value);
    }
    if (seed % 7 == 0 && !data.values.empty()) {
        // A total of 0.
        data.values.push_back(0);
        data.labels.push_back("zero");
        std::int64_t total = 0;
        for (const int value : data.values) {
            total += value;
        }
        data.values.back() =
            total > std::numeric_limits<int>::max() || total < -std::numeric_limits<int>::max()
                ? 0
                : static_cast<int>(-total);
    }
    return data;
}

std::string reasonOf(const outcome::Status<Charts::Reason>& drawn) {
    return drawn ? "done" : std::to_string(static_cast<int>(drawn.reason));
}

// The pair compared: Charts::writePieChart and Charts::writeBarChart of a
// packed Charts::Data (the fast path) against the same charts of its lists
// of labels and values (the rule), byte for byte and outcome for outcome, on
// many seeded data sets.
TEST(PackedCharts, GiveTheBytesOfTheRule) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SeededData lists = seededData(seed);
        if (seed % 2 == 0) {
            // Bars of the largest ints would be gigabytes: smaller ones.
            for (int& value : lists.values) {
                value = value > 300000 ? value % 300000 : value;
            }
        }
        Charts::Data packed;
        for (std::size_t i = 0; i < lists.labels.size(); ++i) {
            ASSERT_TRUE(Charts::addDatum(packed, lists.labels[i], lists.values[i]));
        }
        std::ostringstream byRule;
        std::ostringstream byPackedData;
        const bool pieChart = seed % 2 == 1;
        const auto ruled =
            pieChart ? Charts::writePieChart(byRule, "torta", lists.labels, lists.values)
                     : Charts::writeBarChart(byRule, "barre", "x", "y", lists.labels, lists.values);
        const auto fast = pieChart ? Charts::writePieChart(byPackedData, "torta", packed)
                                   : Charts::writeBarChart(byPackedData, "barre", "x", "y", packed);
        EXPECT_EQ(reasonOf(fast), reasonOf(ruled)) << "seed " << seed;
        EXPECT_TRUE(byPackedData.str() == byRule.str()) << "seed " << seed;
    }
}

// The chart stops at the first block its stream refuses: a bar of the
// largest length is not written on into a failed stream.
TEST(Charts, AStreamThatRefusesBytesStopsTheChart) {
    for (const bool pieChart : {false, true}) {
        SCOPED_TRACE(pieChart ? "pie" : "bar");
        RefusingBuffer buffer(1000);
        std::ostream out(&buffer);
        const std::vector<std::string> labels(100000, "etichetta");
        const std::vector<int> values(100000, std::numeric_limits<int>::max());
        const auto drawn = pieChart ? Charts::writePieChart(out, "T", labels, values)
                                    : Charts::writeBarChart(out, "T", "x", "y", labels, values);
        ASSERT_FALSE(drawn);
        EXPECT_EQ(drawn.reason, Charts::Reason::kOutputFailed);
        EXPECT_EQ(buffer.offeredAfterRefusing, 0u);
    }
}

TEST(Charts, EmptyListsPrintOnlyTheTitleLinesAndTheRule) {
    EXPECT_EQ(pie("T", {}, {}), "Grafico a torta: T\n" + kRule);
    EXPECT_EQ(bar("T", {}, {}), "Grafico a barre: T\nAsse X: x\nAsse Y: y\n" + kRule);
}

// --- The "5" command in the whole program ------------------------------------

// The program run on input in a fresh directory with one resource limit:
// what it printed and left in its history file.
struct ChartRun {
    sandbox::Result result;
    std::string history;
};

ChartRun runChartSession(const std::string& input, int resource, rlim_t limit) {
    const std::filesystem::path dir = sandbox::makeTemporaryDirectory("zentrocalc-chart-");
    sandbox::Request request;
    request.program = ZENTROCALC_PROGRAM;
    request.directory = dir;
    request.input = input;
    request.limits = {{resource, limit}};
    request.timeLimitSeconds = 60;
    ChartRun run{sandbox::run(request), testsupport::readFile(dir / "function_history.txt")};
    std::filesystem::remove_all(dir);
    return run;
}

// Data that memory has no room for, under an address space of 32 MiB: the
// dialogue reads them to their end (none reaches the command prompt or the
// history), refuses the chart with a message, and the session goes on.
TEST(ChartCommand, DataBiggerThanMemoryAreRefusedAndTheSessionGoesOn) {
#ifdef ZENTROCALC_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    std::string labelsOfAMebibyte = "5\nBarre\nt\nx\ny\n";
    for (int i = 0; i < 200; ++i) {
        labelsOfAMebibyte += "3\n" + std::string(std::size_t{1} << 20, 'L') + "\n";
    }
    std::string aMillionValues = "5\ntorta\nt\n";
    for (int i = 0; i < 1000000; ++i) {
        aMillionValues += std::to_string(i % 50) + "\netichetta " + std::to_string(i) + "\n";
    }
    struct Case {
        const char* what;
        const std::string& data;
    };
    const Case cases[] = {
        {"200 labels of 1 MiB", labelsOfAMebibyte},
        {"1,000,000 values", aMillionValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChartRun run = runChartSession(c.data + "-1\nh\nx\n", RLIMIT_AS, rlim_t{32} << 20);
        EXPECT_TRUE(sandbox::exitedWith(run.result, 0)) << sandbox::describeEnd(run.result);
        EXPECT_EQ(run.result.errors, "");
        const std::size_t refused = run.result.output.find(
            ":\nErrore: memoria insufficiente per il grafico\n\n\nCosa vuoi fare?");
        EXPECT_NE(refused, std::string::npos);
        EXPECT_NE(run.result.output.find("Per eseguire una comando", refused), std::string::npos);
        EXPECT_EQ(run.history, "5\nh\nx\n");
    }
#endif
}

// A stack of 128 KiB runs bash, python and grep: a chart is drawn there too,
// as it is gathered off the stack.
TEST(ChartCommand, AChartIsDrawnUnderASmallStack) {
    const ChartRun run =
        runChartSession("5\nBarre\nt\nx\ny\n3\nuno\n-1\nx\n", RLIMIT_STACK, rlim_t{128} << 10);
    EXPECT_TRUE(sandbox::exitedWith(run.result, 0)) << sandbox::describeEnd(run.result);
    EXPECT_NE(run.result.output.find("uno: ***\n"), std::string::npos);
}

}  // namespace
