// The two-stack expression evaluator: unsigned decimal numbers, the four
// operators applied strictly from left to right (no precedence), and
// parentheses as the only grouping; exact fractions where they fit.
#pragma once

#include <string>

#include "outcome.h"

namespace expression {

enum class Reason {
    kMalformed,  // the text is no expression of the form below
};

// The value of text, scanned once from left to right; blanks (spaces and
// tabs) between the parts are ignored. The value is exact, rounded once to
// double at the end, while every step fits fractions of 64-bit integers
// (1/10*3-(3/10) is 0); from a step that does not, that value is computed in
// double. Division by zero follows floating point (1/0 is inf, 0/0 is
// nan). Failure: kMalformed when the text is malformed: a character other than
// digits, blanks, parentheses and + - * / (a point, a comma, a letter), two
// operands with no operator between them ("3 5", "2(3)", "(1)(2)"), an
// operator short of an operand, a "(" never closed or a ")" with no "(", or
// no number at all.
// [decision: expression-exact-fractions]
outcome::Result<double, Reason> parseExpression(std::string text);

}  // namespace expression
