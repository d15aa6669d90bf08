// The two-stack expression evaluator: unsigned decimal numbers, the four
// operators applied strictly from left to right (no precedence), and
// parentheses as the only grouping.
#pragma once

#include <string>

#include "outcome.h"

namespace expression {

enum class Reason {
    kMalformed,  // the text is no expression of the form below
};

// The value of text, scanned once from left to right; blanks (spaces and
// tabs) between the parts are ignored. Division follows floating point (1/0 is inf, 0/0 is
// nan). Failure: kMalformed when the text is malformed: a character other than
// digits, blanks, parentheses and + - * / (a point, a comma, a letter), two
// operands with no operator between them ("3 5", "2(3)", "(1)(2)"), an
// operator short of an operand, a "(" never closed or a ")" with no "(", or
// no number at all.
outcome::Result<double, Reason> parseExpression(std::string text);

}  // namespace expression
