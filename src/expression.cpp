// Two-stack expression evaluator. One scan from left to right: numbers go on
// the value stack, "(" and the four operators on the operator stack. With no
// precedence, an arriving operator first applies everything pending at its
// parenthesis level. The scan also checks the shape of the text, operands and
// operators taking turns, so that no character is skipped and no value is
// dropped: what it cannot read whole is malformed. The scan keeps its own stacks and never
// recurses, so deep nesting costs memory in proportion to the text and nothing more.
// [decision: evaluator-never-recurses]
//
// Values are exact fractions of 64-bit integers, kept in lowest terms, for as
// long as every step fits 64 bits; a step that would not, and every step
// after it on that value, is done in double as before. So 1/10*3-(3/10) is 0
// and 1/49*49-1 is 0 where double arithmetic left 5.55112e-17 and
// -1.11022e-16.
#include "expression.h"

#include <cstdint>
#include <limits>
#include <numeric>
#include <stack>

namespace expression {

namespace {

// Applies one of the four operators in double.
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

// A value: the fraction numerator / denominator while exact (denominator
// positive, lowest terms, neither part -2^63, so that every negation and gcd
// is defined), the double otherwise.
struct Value {
    bool exact = true;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    double inexact = 0;
};

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

double toDouble(const Value& value) {
    if (!value.exact) {
        return value.inexact;
    }
    if (value.denominator == 1) {
        return static_cast<double>(value.numerator);
    }
    // Both parts convert exactly to long double where it has 64 bits, so
    // the quotient is rounded once there, once more to double.
    return static_cast<double>(static_cast<long double>(value.numerator) /
                               static_cast<long double>(value.denominator));
}

Value inexactValue(double value) {
    Value result;
    result.exact = false;
    result.inexact = value;
    return result;
}

// numerator / denominator in lowest terms, or nothing when a part is -2^63
// or the denominator is 0.
bool makeFraction(std::int64_t numerator, std::int64_t denominator, Value& result) {
    if (denominator == 0 || numerator == kLeast || denominator == kLeast) {
        return false;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const std::int64_t divisor = std::gcd(numerator, denominator);
    result.exact = true;
    result.numerator = numerator / divisor;
    result.denominator = denominator / divisor;
    return true;
}

// a op b on two exact fractions; false when a step would leave 64 bits, or
// for a division by 0, which floating point answers.
bool exactStep(const Value& a, const Value& b, char op, Value& result) {
    std::int64_t n = 0;
    std::int64_t d = 0;
    // Whole numbers: their sum, difference and product need no gcd. This is
    // the rule below with both denominators 1; the test on random expressions
    // holds both to exact fractions.
    if (a.denominator == 1 && b.denominator == 1 && op != '/') {
        const bool overflow = op == '+'   ? __builtin_add_overflow(a.numerator, b.numerator, &n)
                              : op == '-' ? __builtin_sub_overflow(a.numerator, b.numerator, &n)
                                          : __builtin_mul_overflow(a.numerator, b.numerator, &n);
        if (overflow || n == kLeast) {
            return false;
        }
        result.exact = true;
        result.numerator = n;
        result.denominator = 1;
        return true;
    }
    switch (op) {
        case '+':
        case '-': {
            // a/b + c/d = (a (d/g) + c (b/g)) / (b (d/g)), g = gcd(b, d).
            const std::int64_t g = std::gcd(a.denominator, b.denominator);
            const std::int64_t bn = op == '+' ? b.numerator : -b.numerator;
            std::int64_t left = 0;
            std::int64_t right = 0;
            if (__builtin_mul_overflow(a.numerator, b.denominator / g, &left) ||
                __builtin_mul_overflow(bn, a.denominator / g, &right) ||
                __builtin_add_overflow(left, right, &n) ||
                __builtin_mul_overflow(a.denominator, b.denominator / g, &d)) {
                return false;
            }
            break;
        }
        case '*':
        case '/': {
            // Crossed factors cancelled first, so that the products stay small.
            const std::int64_t bn = op == '*' ? b.numerator : b.denominator;
            const std::int64_t bd = op == '*' ? b.denominator : b.numerator;
            if (bd == 0) {
                return false;
            }
            // Neither gcd is 0: bd is not 0, nor is a's denominator.
            const std::int64_t g1 = std::gcd(a.numerator, bd);
            const std::int64_t g2 = std::gcd(bn, a.denominator);
            if (__builtin_mul_overflow(a.numerator / g1, bn / g2, &n) ||
                __builtin_mul_overflow(a.denominator / g2, bd / g1, &d)) {
                return false;
            }
            break;
        }
        default: return false;
    }
    return makeFraction(n, d, result);
}

Value apply(const Value& a, const Value& b, char op) {
    Value result;
    if (a.exact && b.exact && exactStep(a, b, op, result)) {
        return result;
    }
    return inexactValue(eval(toDouble(a), toDouble(b), op));
}

bool isOperator(char ch) {
    return ch == '+' || ch == '-' || ch == '*' || ch == '/';
}

// Pops b, then a, then the operator, and pushes their result. False, with
// the stacks unchanged, when fewer than two values are waiting.
bool applyTop(std::stack<Value>& values, std::stack<char>& operators) {
    if (values.size() < 2 || operators.empty()) {
        return false;
    }
    const Value b = values.top();
    values.pop();
    const Value a = values.top();
    values.pop();
    values.push(apply(a, b, operators.top()));
    operators.pop();
    return true;
}

// Applies the pending operators down to the nearest "(" (left in place) or
// to the bottom of the stack.
bool applyToOpenParenthesis(std::stack<Value>& values, std::stack<char>& operators) {
    while (!operators.empty() && operators.top() != '(') {
        if (!applyTop(values, operators)) {
            return false;
        }
    }
    return true;
}

}  // namespace

outcome::Result<double, Reason> parseExpression(std::string text) {
    std::stack<Value> values;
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
            // Built in double digit by digit, as always, and exactly while
            // it fits 64 bits.
            double inexact = 0;
            std::int64_t whole = 0;
            bool fits = true;
            while (i < text.size() && isDigit(text[i])) {
                inexact = inexact * 10 + (text[i] - '0');
                fits = fits && !__builtin_mul_overflow(whole, 10, &whole) &&
                       !__builtin_add_overflow(whole, text[i] - '0', &whole);
                ++i;
            }
            Value value = inexactValue(inexact);
            if (fits) {
                makeFraction(whole, 1, value);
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
    return outcome::success<Reason>(toDouble(values.top()));
}

}  // namespace expression
