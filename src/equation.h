// The computing of the equation commands: a first-degree equation in x and y,
// the quadratic equation and the two-by-two linear system. Equations arrive
// as the text the user typed; nothing here reads standard input, and no
// answer ever shows an infinity or a not-a-number value.
#pragma once

#include <optional>
#include <string>

namespace equation {

// The solution of a first-degree equation or of a system: finite values of x
// and y, a negative zero already made 0 (a solution shown as "-0" reads as a
// mistake).
struct Solution {
    double x = 0;
    double y = 0;
};

// What an equation command answers: its solution, or the message shown in its
// place (an error, or the equation's being indeterminate or impossible).
// Exactly one of the two is set.
struct Answer {
    std::optional<Solution> solution;
    std::string message;
};

// Solves a x^2 + b x + c = 0 over the real numbers and prints exactly one
// line: the two solutions, or the message that there is no real solution.
// With a = 0 it solves b x + c = 0 instead (one solution, or the indeterminate
// or impossible message). Failure: when the solutions lie beyond the range of
// double, a line beginning "Errore".
void solveQuadratic(double a, double b, double c);

// The answer to a first-degree equation typed as "ax+by=c": integer a, b and
// c, an operator + or - between the x and y terms, blanks allowed around the
// operator, "=" and at both ends. The solution is the particular one with
// y = 0.5, computed in single precision; when a is 0, x is free and the
// solution takes x = 0. A message instead when a and b are both 0 (the
// indeterminate or impossible equation), and the error messages when the text
// does not have that form completely, a coefficient is outside signed 32-bit
// range, or the operator is neither + nor -.
Answer linearEquationAnswer(const std::string& line);

// The answer to the system of two equations typed as "ax+by=c" with decimal
// coefficients; the operator "-" negates b, any other character leaves it as
// typed. Only the first 255 bytes of each equation are read. A message instead
// when an equation does not have that form completely, the determinant is
// zero, or the solution lies beyond the range of double.
Answer linearSystemAnswer(const std::string& first, const std::string& second);

}  // namespace equation
