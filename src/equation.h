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
// Every root that lies within double is found within a few units in its last
// place, however large or small the coefficients (no cancellation, no
// overflow of b^2). Failure: noRealSolution; with a = 0, indeterminate or
// impossible when b is 0 too; beyondRange when a solution lies beyond the
// range of double.
// [decision: quadratic-stable] [decision: quadratic-first-degree]
outcome::Result<Roots, Reason> quadraticRoots(double a, double b, double c);

// The first-degree equation typed as "ax+by=c": integer a, b and c, an
// operator + or - between the x and y terms, blanks allowed around the
// operator, "=" and at both ends. The solution is the particular one with
// y = 0.5, y exactly as chosen and x = (c - 0.5 b) / a in double; when a is
// 0, x is free and the solution takes x = 0 and y = c / b. Failure: notInForm when the text does
// not have that form completely, coefficientTooLarge, then indeterminate or impossible when a and b
// are both 0 (decided before the operator is looked at), then invalidOperator.
// [decision: linear-whole-form]
outcome::Result<Solution, Reason> linearEquationSolution(const std::string& line);

// The system of two equations typed as "ax+by=c" with decimal coefficients;
// the operator is + or -, which negates b. Only the first 255 bytes of each
// equation are read. Solved on the decimals as typed, exactly, where each
// equation made whole fits 18 digits a coefficient (so 0.1x+0.3y=1 with
// 0.3x+0.9y=2 is singular, and a nearly singular system keeps its solution),
// else by linearSystemInDouble. Failure, the first equation's before the
// second's: notInForm when an equation does not have that form completely (a
// coefficient beyond double included), invalidOperator for another
// operator; then zeroDeterminant, and beyondRange when the solution is not
// finite.
// [decision: system-decimals-as-typed] [decision: system-0x-is-zero]
outcome::Result<Solution, Reason> linearSystemSolution(const std::string& first,
                                                       const std::string& second);

// The system a1 x + b1 y = c1, a2 x + b2 y = c2 in double, by Cramer's rule
// on the system scaled by powers of two, so that no solution within double
// is lost to an overflow or an underflow. Failure: zeroDeterminant when the
// determinant is 0 within a few units in the last place of the products that
// form it (a system singular in decimals is singular once they are rounded),
// beyondRange when the solution is not finite.
outcome::Result<Solution, Reason> linearSystemInDouble(double a1, double b1, double c1, double a2,
                                                       double b2, double c2);

// The quadratic solver's contract, kept over quadraticRoots: prints exactly
// one line, the solutions or the message of the failure (for a = 0, the
// first-degree solution or its message).
void solveQuadratic(double a, double b, double c);

}  // namespace equation
