// The quadratic equation solver of the equation commands.
#pragma once

namespace equation {

// Solves a x^2 + b x + c = 0 over the real numbers and prints exactly one
// line: the two solutions, or the message that there is no real solution.
void solveQuadratic(double a, double b, double c);

}  // namespace equation
