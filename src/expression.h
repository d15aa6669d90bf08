// The two-stack expression evaluator: unsigned decimal numbers, the four
// operators applied strictly from left to right (no precedence), and
// parentheses as the only grouping.
#pragma once

#include <optional>
#include <string>

namespace expression {

// The value of text, scanned once from left to right; characters other than
// digits, parentheses and + - * / are ignored. Division follows floating
// point (1/0 is inf, 0/0 is nan). Returns nothing when the text is malformed:
// an operator short of an operand, a ")" with no "(", or no number at all.
std::optional<double> parseExpression(std::string text);

}  // namespace expression
