// Two-stack expression evaluator. One scan from left to right: numbers go on
// the value stack, "(" and the four operators on the operator stack. With no
// precedence, an arriving operator first applies everything pending at its
// parenthesis level. The scan keeps its own stacks and never recurses, so
// deep nesting costs memory in proportion to the text and nothing more.
#include "expression.h"

#include <stack>

namespace expression {

namespace {

// Applies one operator; any character other than + - * / gives 0, which is
// what an unmatched "(" left at the end yields.
double eval(double a, double b, char op) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return a / b;
        default: return 0;
    }
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

bool isOperator(char ch) {
    return ch == '+' || ch == '-' || ch == '*' || ch == '/';
}

// Pops b, then a, then the operator, and pushes their result. False, with
// the stacks unchanged, when fewer than two values are waiting.
bool applyTop(std::stack<double>& values, std::stack<char>& operators) {
    if (values.size() < 2 || operators.empty()) {
        return false;
    }
    const double b = values.top();
    values.pop();
    const double a = values.top();
    values.pop();
    values.push(eval(a, b, operators.top()));
    operators.pop();
    return true;
}

// Applies the pending operators down to the nearest "(" (left in place) or
// to the bottom of the stack.
bool applyToOpenParenthesis(std::stack<double>& values, std::stack<char>& operators) {
    while (!operators.empty() && operators.top() != '(') {
        if (!applyTop(values, operators)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<double> parseExpression(std::string text) {
    std::stack<double> values;
    std::stack<char> operators;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (isDigit(ch)) {
            // A run of digits is one number; a point or comma ends it, so
            // "3.5" is the two numbers 3 and 5.
            double value = 0;
            while (i < text.size() && isDigit(text[i])) {
                value = value * 10 + (text[i] - '0');
                ++i;
            }
            values.push(value);
            continue;
        }
        if (ch == '(') {
            operators.push('(');
        } else if (ch == ')') {
            if (!applyToOpenParenthesis(values, operators) || operators.empty()) {
                return std::nullopt;  // an operand missing, or no "(" to close
            }
            operators.pop();
        } else if (isOperator(ch)) {
            if (!applyToOpenParenthesis(values, operators)) {
                return std::nullopt;
            }
            operators.push(ch);
        }
        // Every other character is ignored.
        ++i;
    }
    // Whatever is still pending is applied, an unmatched "(" included.
    while (!operators.empty()) {
        if (!applyTop(values, operators)) {
            return std::nullopt;
        }
    }
    if (values.empty()) {
        return std::nullopt;  // no number at all
    }
    // Values below the top belong to numbers with no operator between them:
    // the last one is the result.
    return values.top();
}

}  // namespace expression
