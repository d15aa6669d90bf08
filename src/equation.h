// The computing of the equation commands: a first-degree equation in x and y,
// the quadratic equation and the two-by-two linear system. Equations arrive
// as the text the user typed; nothing here reads standard input, and no
// answer ever shows an infinity or a not-a-number value.
#pragma once

#include <string>
#include <vector>

namespace equation {

// Solves a x^2 + b x + c = 0 over the real numbers and prints exactly one
// line: the two solutions, or the message that there is no real solution.
// With a = 0 it solves b x + c = 0 instead (one solution, or the indeterminate
// or impossible message). Failure: when the solutions lie beyond the range of
// double, a line beginning "Errore".
void solveQuadratic(double a, double b, double c);

// The answer line (without its line end) to a first-degree equation typed as
// "ax+by=c": integer a, b and c, an operator + or - between the x and y terms,
// blanks allowed around the operator, "=" and at both ends. The answer is the
// particular solution with y = 0.5 ("x = ... y = ..."); when a is 0, x is
// free and the answer takes x = 0; when a and b are both 0, the indeterminate
// or impossible message. Failure: a line beginning "Errore" when the text does
// not have that form completely, a coefficient is outside signed 32-bit
// range, or the operator is neither + nor -.
std::string linearEquationAnswer(const std::string& line);

// The lines (each to be followed by a line end) answering the system of two
// equations typed as "ax+by=c" with decimal coefficients; the operator "-"
// negates b, any other character leaves it as typed. Only the first 255 bytes
// of each equation are read. On success: an empty line, "x = ...", "y = ...".
// Failure: a line beginning "Errore" and an empty line, when an equation does
// not have that form completely, the determinant is zero, or the solution
// lies beyond the range of double.
std::vector<std::string> linearSystemAnswer(const std::string& first, const std::string& second);

}  // namespace equation
