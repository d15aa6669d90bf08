// The computations of the calculator commands: signed 32-bit arithmetic that
// wraps around on overflow (computed without undefined behaviour), base
// conversion and the body-fat estimate.
#pragma once

#include <cstdint>

namespace calculator {

// a + b, a - b and a * b modulo 2^32, as two's complement.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b);
std::int32_t wrapSubtract(std::int32_t a, std::int32_t b);
std::int32_t wrapMultiply(std::int32_t a, std::int32_t b);

// Quotient truncated toward zero and remainder with the sign of a; -2^31
// divided by -1 wraps to -2^31 with remainder 0. b must not be 0.
std::int32_t wrapDivide(std::int32_t a, std::int32_t b);
std::int32_t wrapRemainder(std::int32_t a, std::int32_t b);

}  // namespace calculator
