// Measures the expression evaluator, whose values are exact fractions of
// 64-bit integers while they fit, against the plain double evaluator it
// replaced (kept here as the reference), on long expressions: whole numbers
// with + - * only, which stay exact; the same with divisions, whose
// denominators soon leave 64 bits and fall to double; and a sum of decimal
// fractions in parentheses, which stays exact throughout. Alternating rounds,
// the median of each, and the cost ratio of the evaluator to the reference.
//
// Usage: expression_bench [rounds]: 7 rounds by default.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stack>
#include <string>
#include <vector>

#include "alternating_timer.h"
#include "expression.h"

namespace {

using benchtimer::Clock;

// The double evaluator as it was: the same scan and checks, values in double.
double referenceEval(double a, double b, char op) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return a / b;
        default: return 0;
    }
}

bool referenceApply(std::stack<double>& values, std::stack<char>& operators) {
    if (values.size() < 2 || operators.empty()) {
        return false;
    }
    const double b = values.top();
    values.pop();
    const double a = values.top();
    values.pop();
    values.push(referenceEval(a, b, operators.top()));
    operators.pop();
    return true;
}

bool referenceApplyToOpen(std::stack<double>& values, std::stack<char>& operators) {
    while (!operators.empty() && operators.top() != '(') {
        if (!referenceApply(values, operators)) {
            return false;
        }
    }
    return true;
}

std::optional<double> referenceParse(const std::string& text) {
    std::stack<double> values;
    std::stack<char> operators;
    bool operandDue = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        const bool digit = ch >= '0' && ch <= '9';
        const bool op = ch == '+' || ch == '-' || ch == '*' || ch == '/';
        if ((digit || ch == '(') != operandDue && (digit || ch == '(' || ch == ')' || op)) {
            return std::nullopt;
        }
        if (digit) {
            double value = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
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
            if (!referenceApplyToOpen(values, operators) || operators.empty()) {
                return std::nullopt;
            }
            operators.pop();
        } else if (op) {
            if (!referenceApplyToOpen(values, operators)) {
                return std::nullopt;
            }
            operators.push(ch);
            operandDue = true;
        } else {
            return std::nullopt;
        }
        ++i;
    }
    if (operandDue) {
        return std::nullopt;
    }
    while (!operators.empty()) {
        if (operators.top() == '(' || !referenceApply(values, operators)) {
            return std::nullopt;
        }
    }
    return values.top();
}

constexpr int kTerms = 1000000;

std::string longExpression(const char* operators, int operatorCount) {
    std::string text = "1";
    for (int i = 1; i < kTerms; ++i) {
        text += operators[i % operatorCount];
        text += std::to_string(1 + i % 97);
    }
    return text;
}

std::string decimalFractions() {
    std::string text = "(1/10)";
    for (int i = 1; i < kTerms / 2; ++i) {
        text += i % 2 ? "+(3/10)" : "-(2/10)";
    }
    return text;
}

template <typename Parse>
double timeParse(Parse parse, const std::string& text) {
    const auto start = Clock::now();
    const auto value = parse(text);
    const double took = benchtimer::secondsSince(start);
    if (!value) {
        std::printf("a long expression was refused\n");
        std::exit(1);
    }
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"1e6 whole numbers, + - *", longExpression("+-*", 3)},
        {"1e6 whole numbers, + - * /", longExpression("+-*/", 4)},
        {"5e5 fractions in parentheses", decimalFractions()},
    };
    std::printf("expression evaluator against the double reference, median of %d rounds\n", rounds);
    for (const auto& c : cases) {
        const std::string& text = c.text;
        const double exact = *expression::parseExpression(text).value;
        const double plain = *referenceParse(text);
        const std::vector<double> medians = benchtimer::alternatingMedians(
            rounds, {[&] { return timeParse(referenceParse, text); },
                     [&] { return timeParse(expression::parseExpression, text); }});
        std::printf(
            "  %-32s reference %7.1f ms  evaluator %7.1f ms  ratio %5.2f"
            "  (values %.17g and %.17g)\n",
            c.name, medians[0] * 1e3, medians[1] * 1e3, medians[1] / medians[0], plain, exact);
    }
    return 0;
}
