// Unit tests of the two-stack expression evaluator: values, floating-point
// division, malformed text, equivalent forms and very long or deep text.
#include "expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

// Decimal results of fractions are exact: double arithmetic left 5.55112e-17
// for the first and -1.11022e-16 for the second, and 1/10+(2/10) was
// 0.30000000000000004. No precedence: parentheses group the sums.
TEST(ParseExpression, ExactWhereTheFractionsFit) {
    struct Row {
        const char* text;
        double expected;
    };
    const Row rows[] = {
        {"1/10*3-(3/10)", 0},
        {"1/49*49-1", 0},
        {"1/10+(2/10)", 0.3},
        {"1/3*3", 1},
        {"2/3-(1/3)-(1/3)", 0},
        {"(1/3)+(1/3)+(1/3)-1", 0},
        {"10/4", 2.5},
        {"1/7*7*7/7-1", 0},
        {"(1/3)/(1/3)", 1},
        {"0-3/10", -0.3},
        {"6/10/2", 0.3},
        {"9223372036854775807-9223372036854775806", 1},
        {"4611686018427387904/4611686018427387904", 1},
    };
    for (const Row& row : rows) {
        const std::optional<double> value = parseExpression(row.text).value;
        ASSERT_TRUE(value.has_value()) << row.text;
        EXPECT_EQ(*value, row.expected) << row.text;
    }
}

// Where a step leaves 64 bits the value goes on in double, as it was always
// computed: these are the double results.
TEST(ParseExpression, BeyondSixtyFourBitsTheDoubleValue) {
    struct Row {
        const char* text;
        double expected;
    };
    const Row rows[] = {
        {"4294967296*4294967296", 18446744073709551616.0},
        {"9223372036854775807+1", 9223372036854775808.0},
        {"99999999999999999999/3", 99999999999999999999.0 / 3},
        {"4294967296*4294967296/4294967296", 4294967296.0},
        {"1/3*(4294967296*4294967296)", 1.0 / 3 * 18446744073709551616.0},
    };
    for (const Row& row : rows) {
        const std::optional<double> value = parseExpression(row.text).value;
        ASSERT_TRUE(value.has_value()) << row.text;
        EXPECT_DOUBLE_EQ(*value, row.expected) << row.text;
    }
    // A division by zero falls to floating point, inside an expression too.
    EXPECT_TRUE(std::isnan(*parseExpression("1/0*0").value));
    EXPECT_EQ(*parseExpression("0-(1/0)").value, -INFINITY);
}

// A slow exact reference: a recursive evaluator over fractions of 128-bit
// integers, left to right with no precedence, parentheses grouping.
__extension__ using Wide = __int128;

struct Fraction {
    Wide numerator = 0;
    Wide denominator = 1;
};

Wide gcdOf(Wide a, Wide b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

Fraction reduced(Wide numerator, Wide denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide g = gcdOf(numerator, denominator);
    return g == 0 ? Fraction{} : Fraction{numerator / g, denominator / g};
}

struct Reference {
    const std::string& text;
    std::size_t at = 0;
    bool divisionByZero = false;

    Fraction operand() {
        if (text[at] == '(') {
            ++at;
            const Fraction inside = expression();
            ++at;  // ")"
            return inside;
        }
        Wide value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at++] - '0');
        }
        return Fraction{value, 1};
    }

    Fraction expression() {
        Fraction value = operand();
        while (at < text.size() && text[at] != ')') {
            const char op = text[at++];
            const Fraction b = operand();
            switch (op) {
                case '+':
                    value =
                        reduced(value.numerator * b.denominator + b.numerator * value.denominator,
                                value.denominator * b.denominator);
                    break;
                case '-':
                    value =
                        reduced(value.numerator * b.denominator - b.numerator * value.denominator,
                                value.denominator * b.denominator);
                    break;
                case '*':
                    value =
                        reduced(value.numerator * b.numerator, value.denominator * b.denominator);
                    break;
                default:
                    divisionByZero = divisionByZero || b.numerator == 0;
                    value = b.numerator == 0 ? Fraction{}
                                             : reduced(value.numerator * b.denominator,
                                                       value.denominator * b.numerator);
                    break;
            }
        }
        return value;
    }
};

// Random expressions of up to eight numbers below 100, with parentheses:
// every fraction on the way stays below 99^8 in its parts, so the exact
// method never leaves 64 bits, and its value must be the exact one rounded.
TEST(ParseExpression, AgreesWithAnExactReferenceOnRandomExpressions) {
    std::mt19937 random(20270102);
    const char operators[] = {'+', '-', '*', '/'};
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int open = 0;
        const int numbers = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < numbers; ++k) {
            if (k > 0) {
                text += operators[random() % 4];
            }
            if (k + 1 < numbers && random() % 4 == 0) {
                text += '(';
                ++open;
            }
            text += std::to_string(random() % 100);
            if (open > 0 && random() % 3 == 0) {
                text += ')';
                --open;
            }
        }
        text += std::string(static_cast<std::size_t>(open), ')');
        Reference reference{text};
        const Fraction exact = reference.expression();
        const std::optional<double> value = parseExpression(text).value;
        ASSERT_TRUE(value.has_value()) << text;
        if (reference.divisionByZero) {
            continue;
        }
        const long double truth =
            static_cast<long double>(exact.numerator) / static_cast<long double>(exact.denominator);
        // Within half a unit in the last place of the double, and the long
        // double's own rounding.
        const long double halfUnit =
            std::fabs(std::nextafter(*value, INFINITY) - *value) / 2.0L + std::fabs(truth) * 1e-18L;
        ASSERT_LE(std::fabs(*value - truth), halfUnit) << text;
        ++compared;
    }
    EXPECT_GT(compared, 10000);
}

TEST(ParseExpression, LongDigitRunsGrowWithoutLimit) {
    EXPECT_EQ(parseExpression("9007199254740993").value, 9007199254740992.0);  // 2^53 + 1 rounds
    const std::optional<double> huge = parseExpression(std::string(400, '9')).value;
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isinf(*huge));
}

}  // namespace
