// Unit tests of the two-stack expression evaluator: values, floating-point
// division, malformed text, equivalent forms and very long or deep text.
#include "expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using expression::parseExpression;

TEST(ParseExpression, ValuesOfWellFormedText) {
    struct Row {
        const char* text;
        double expected;
    };
    const Row rows[] = {
        // Numbers and parentheses alone.
        {"12", 12},
        {"007", 7},
        // Every digit has its own value.
        {"9876543210", 9876543210.0},
        {"((7))", 7},
        {"0", 0},
        // No precedence: strictly left to right.
        {"2+3*4", 20},
        {"2-3*4", -4},
        {"2*3+4", 10},
        {"10-2-3", 5},
        {"100/10/5", 2},
        {"7/2", 3.5},
        // Parentheses are the only grouping.
        {"2*(3+4)", 14},
        {"(1+2)*(3+4)", 21},
        {"10-(2-3)", 11},
        {"((2+3)*(4-1))/5", 3},
        // Blanks between the parts are ignored.
        {" 1 + 1 ", 2},
        {"( 2 +3 )\t* 4", 20},
    };
    for (const Row& row : rows) {
        const std::optional<double> value = parseExpression(row.text).value;
        ASSERT_TRUE(value.has_value()) << row.text;
        EXPECT_DOUBLE_EQ(*value, row.expected) << row.text;
    }
}

TEST(ParseExpression, DivisionByZeroFollowsFloatingPoint) {
    const std::optional<double> infinity = parseExpression("1/0").value;
    ASSERT_TRUE(infinity.has_value());
    EXPECT_TRUE(std::isinf(*infinity) && *infinity > 0);

    const std::optional<double> negativeInfinity = parseExpression("0-1/0").value;
    ASSERT_TRUE(negativeInfinity.has_value());
    EXPECT_TRUE(std::isinf(*negativeInfinity) && *negativeInfinity < 0);

    // NaN is a value, not the sign of malformed text.
    const std::optional<double> notANumber = parseExpression("0/0").value;
    ASSERT_TRUE(notANumber.has_value());
    EXPECT_TRUE(std::isnan(*notANumber));
}

TEST(ParseExpression, MalformedTextHasNoValue) {
    const char* const rows[] = {
        // An operator short of an operand.
        "-3+4",
        "+2",
        "2*-3",
        "2+",
        "2++3",
        "(2+)",
        "(*3)",
        "*",
        // A "(" never closed.
        "(2+3",
        "(7",
        "((7)",
        "1+(2",
        "2*(3+4",
        // A ")" with no "(" to close.
        ")",
        "2+3)",
        "(2))",
        ")(2",
        // No number at all.
        "",
        "   ",
        "()",
        "(()",
        "abc",
        ".,",
        // A character that is no part of an expression: nothing is skipped.
        "3.5",
        "3,5",
        "2.5*2",
        "1e3+1",
        "0x10+1",
        "2x+3",
        "\xE8\x34\xFF*2",  // a Latin-1 letter and a byte beyond it

        "7=7",
        // Two values with no operator between them.
        "3 5",
        "2(3)",
        "(1)(2)",
        "2(3+4",
        "(2)3",
        "12 (3)",
    };
    for (const char* text : rows) {
        EXPECT_FALSE(parseExpression(text).ok()) << '"' << text << '"';
    }
}

// Pairs that must give the same value: the left-to-right rule and the
// grouping agree where they should.
TEST(ParseExpression, EquivalentForms) {
    const std::pair<const char*, const char*> pairs[] = {
        {"10-2-3", "(10-2)-3"},     {"2+3*4", "(2+3)*4"}, {"100/10/5", "(100/10)/5"},
        {"1+2+3+4", "((1+2)+3)+4"}, {"7", "(((7)))"},     {"2*(3+4)", "(3+4)*2"},
        {"8/(4/2)", "8/2"},         {"0012", "12"},       {"2 + 3", "2+3"},
    };
    for (const auto& [left, right] : pairs) {
        const std::optional<double> a = parseExpression(left).value;
        const std::optional<double> b = parseExpression(right).value;
        ASSERT_TRUE(a.has_value() && b.has_value()) << left << " / " << right;
        EXPECT_DOUBLE_EQ(*a, *b) << left << " / " << right;
    }
}

// The scan keeps its own stacks: nesting far deeper than a call stack could
// hold is evaluated, well formed or not, without a crash.
TEST(ParseExpression, DeepNestingAndLongTextAreHandled) {
    const std::size_t depth = 1000000;
    const std::string nested = std::string(depth, '(') + "1+2" + std::string(depth, ')');
    EXPECT_EQ(parseExpression(nested).value, 3.0);

    EXPECT_FALSE(parseExpression(std::string(depth, '(') + "1").ok());
    EXPECT_FALSE(parseExpression(std::string(depth, ')')).ok());

    std::string chain = "1";
    for (std::size_t i = 0; i < depth; ++i) {
        chain += "+1";
    }
    EXPECT_EQ(parseExpression(chain).value, static_cast<double>(depth + 1));
}

TEST(ParseExpression, LongDigitRunsGrowWithoutLimit) {
    EXPECT_EQ(parseExpression("9007199254740993").value, 9007199254740992.0);  // 2^53 + 1 rounds
    const std::optional<double> huge = parseExpression(std::string(400, '9')).value;
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isinf(*huge));
}

}  // namespace
