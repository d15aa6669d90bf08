// The computing of the equation commands: a first-degree equation in x and y,
// the quadratic equation and the two-by-two linear system. Equations arrive
// as the text the user typed; nothing here reads standard input, no solution
// is ever an infinity or a not-a-number value, and each tool returns its
// solution or the reason there is none to show, which messages.h words.
#pragma once

#include <optional>
#include <string>

#include "outcome.h"

namespace equation {

// Why an equation tool gives no solution to show.
enum class Reason {
    notInForm,            // the text is not wholly of the form "ax+by=c"
    coefficientTooLarge,  // an integer coefficient is beyond signed 32 bits
    invalidOperator,      // the operator of "ax+by=c" is neither + nor -
    indeterminate,        // every value solves the equation
    impossible,           // no value solves the equation
    noRealSolution,       // the quadratic's discriminant is negative
    zeroDeterminant,      // the system's determinant is zero
    beyondRange,          // a coefficient or a solution lies beyond double
};

// The solution of a first-degree equation or of a system: finite values of x
// and y, a negative zero already made 0 (a solution shown as "-0" reads as a
// mistake).
// [decision: no-negative-zero]
struct Solution {
    double x = 0;
    double y = 0;
};

// The solutions of a quadratic equation, finite and without a negative zero:
// x1 with the square root added, x2 with it subtracted. When a is 0 the
// equation is of the first degree: x1 is its one solution and x2 is empty.
struct Roots {
    double x1 = 0;
    std::optional<double> x2;
};

// Solves a x^2 + b x + c = 0 over the real numbers; with a = 0, b x + c = 0.
// Failure: noRealSolution; with a = 0, indeterminate or impossible when b is
// 0 too; beyondRange when a solution lies beyond the range of double.
// [decision: quadratic-first-degree]
outcome::Result<Roots, Reason> quadraticRoots(double a, double b, double c);

// The first-degree equation typed as "ax+by=c": integer a, b and c, an
// operator + or - between the x and y terms, blanks allowed around the
// operator, "=" and at both ends. The solution is the particular one with
// y = 0.5, computed in single precision; when a is 0, x is free and the
// solution takes x = 0. Failure: notInForm when the text does not have that
// form completely, coefficientTooLarge, then indeterminate or impossible when
// a and b are both 0 (decided before the operator is looked at), then
// invalidOperator.
// [decision: linear-whole-form]
outcome::Result<Solution, Reason> linearEquationSolution(const std::string& line);

// The system of two equations typed as "ax+by=c" with decimal coefficients;
// the operator "-" negates b, any other character leaves it as typed. Only
// the first 255 bytes of each equation are read. Failure: notInForm when an
// equation does not have that form completely (a coefficient beyond double
// included), zeroDeterminant, beyondRange when the determinant or the
// solution is not finite.
// [decision: system-0x-is-zero]
outcome::Result<Solution, Reason> linearSystemSolution(const std::string& first,
                                                       const std::string& second);

// The quadratic solver's contract, kept over quadraticRoots: prints exactly
// one line, the solutions or the message of the failure (for a = 0, the
// first-degree solution or its message).
void solveQuadratic(double a, double b, double c);

}  // namespace equation
