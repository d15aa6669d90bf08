// The computations of the calculator commands: signed 32-bit arithmetic that
// wraps around on overflow (computed without undefined behaviour), base
// conversion and the body-fat estimate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace calculator {

// a + b, a - b and a * b modulo 2^32, as two's complement.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b);
std::int32_t wrapSubtract(std::int32_t a, std::int32_t b);
std::int32_t wrapMultiply(std::int32_t a, std::int32_t b);

// Quotient truncated toward zero and remainder with the sign of a; -2^31
// divided by -1 wraps to -2^31 with remainder 0. b must not be 0.
std::int32_t wrapDivide(std::int32_t a, std::int32_t b);
std::int32_t wrapRemainder(std::int32_t a, std::int32_t b);

// The digits of number written in base (2 to 10), most significant first:
// "0" for 0, and "-" before the digits of a negative number's magnitude.
// Returns nothing when base is outside 2 to 10.
std::optional<std::string> toBase(std::int32_t number, std::int32_t base);

// The value of digits read in base. Returns nothing when digits is empty or
// holds a character other than 0 to 9, a digit is not below base, base is
// below 2, or the value does not fit a signed 32-bit integer.
std::optional<std::int32_t> fromBase(const std::string& digits, std::int32_t base);

// Body-fat percentage by the Deurenberg adult equation from the body mass
// index; sex 'M' or 'm' is male, any other character female. height in cm.
double bodyFatPercentage(char sex, std::int32_t age, double weightKg, double heightCm);

}  // namespace calculator
