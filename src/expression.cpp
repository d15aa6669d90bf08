// Two-stack expression evaluator. One scan from left to right: numbers go on
// the value stack, "(" and the four operators on the operator stack. With no
// precedence, an arriving operator first applies everything pending at its
// parenthesis level. The scan also checks the shape of the text, operands and
// operators taking turns, so that no character is skipped and no value is
// dropped: what it cannot read whole is malformed. The scan keeps its own stacks and never
// recurses, so deep nesting costs memory in proportion to the text and nothing more.
// [decision: evaluator-never-recurses]
#include "expression.h"

#include <stack>

namespace expression {

namespace {

// Applies one of the four operators.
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

outcome::Result<double, Reason> parseExpression(std::string text) {
    std::stack<double> values;
    std::stack<char> operators;
    // What may come next: an operand (a number or "(") at the start and
    // after an operator or "("; an operator or ")" after an operand.
    bool operandDue = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == ' ' || ch == '\t') {
            ++i;
            continue;
        }
        if (isDigit(ch) || ch == '(') {
            if (!operandDue) {
                return outcome::failure<double>(
                    Reason::kMalformed);  // two operands with no operator between them
            }
        } else if (ch == ')' || isOperator(ch)) {
            if (operandDue) {
                return outcome::failure<double>(
                    Reason::kMalformed);  // an operator or ")" short of an operand
            }
        } else {
            return outcome::failure<double>(
                Reason::kMalformed);  // a character that is no part of an expression
        }
        if (isDigit(ch)) {
            double value = 0;
            while (i < text.size() && isDigit(text[i])) {
                value = value * 10 + (text[i] - '0');
                ++i;
            }
            values.push(value);
            operandDue = false;
            continue;
        }
        if (ch == '(') {
            operators.push('(');
        } else if (ch == ')') {
            if (!applyToOpenParenthesis(values, operators) || operators.empty()) {
                return outcome::failure<double>(Reason::kMalformed);  // no "(" to close
            }
            operators.pop();
        } else {
            if (!applyToOpenParenthesis(values, operators)) {
                return outcome::failure<double>(Reason::kMalformed);
            }
            operators.push(ch);
            operandDue = true;
        }
        ++i;
    }
    if (operandDue) {
        return outcome::failure<double>(
            Reason::kMalformed);  // empty text, or an operator or "(" at the end
    }
    while (!operators.empty()) {
        if (operators.top() == '(' || !applyTop(values, operators)) {
            return outcome::failure<double>(Reason::kMalformed);  // a "(" never closed
        }
    }
    return outcome::success<Reason>(values.top());
}

}  // namespace expression
