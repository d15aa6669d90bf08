// The computations of the calculator commands: signed 32-bit arithmetic that
// wraps around on overflow (computed without undefined behaviour), powers and
// roots, trigonometry on angles in degrees, base conversion and the body-fat
// estimate. Nothing here reads or prints; the command handlers do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace calculator {

// a + b, a - b and a * b modulo 2^32, as two's complement.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b);
std::int32_t wrapSubtract(std::int32_t a, std::int32_t b);
std::int32_t wrapMultiply(std::int32_t a, std::int32_t b);

// Quotient truncated toward zero and remainder with the sign of a; -2^31
// divided by -1 wraps to -2^31 with remainder 0. b must not be 0.
std::int32_t wrapDivide(std::int32_t a, std::int32_t b);
std::int32_t wrapRemainder(std::int32_t a, std::int32_t b);

// base^exponent as the repeated 32-bit wrapping product, for exponent >= 0
// (exponent 0 gives 1). A negative exponent gives 1.
std::int32_t wrapPower(std::int32_t base, std::int32_t exponent);

// 1 / base^|exponent| in double, for a negative exponent: inf for base 0.
// A non-negative exponent is taken by its magnitude all the same.
double reciprocalPower(std::int32_t base, std::int32_t exponent);

// The index-th root of number, pow(number, 1 / index) in double narrowed to
// float; for a negative number and an odd index (of either sign) the real
// root -pow(-number, 1 / index). nan for a negative number under an even
// index, and what pow gives for an infinite exponent when index is 0.
float nthRoot(std::int32_t number, std::int32_t index);

// Sine, cosine and tangent of an angle in degrees, in single precision.
// Never fail: an infinite or nan angle gives nan.
float sineOfDegrees(float degrees);
float cosineOfDegrees(float degrees);
float tangentOfDegrees(float degrees);

// a op b for the operators + - * / with wrap-around, the quotient truncated
// toward zero; any other operator gives 0. Returns nothing for a division by
// zero.
std::optional<std::int32_t> simpleOperation(std::int32_t a, char op, std::int32_t b);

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

// Fat mass (first) and lean mass (second) in kg, from the percentage above.
// Returns nothing when the weight or the height is not a positive number, or
// when either mass would not be a finite number.
std::optional<std::pair<double, double>> bodyMassesKg(char sex, std::int32_t age, double weightKg,
                                                      double heightCm);

}  // namespace calculator
