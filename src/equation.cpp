// Quadratic equation solver.
#include "equation.h"

namespace equation {

void solveQuadratic(double /*a*/, double /*b*/, double /*c*/) {}

}  // namespace equation
