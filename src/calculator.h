// The computations of the calculator commands: signed 32-bit arithmetic that
// wraps around on overflow (computed without undefined behaviour), powers and
// roots, trigonometry on angles in degrees, base conversion and the body-fat
// estimate. Nothing here reads or prints: a tool that can fail returns the
// reason, which messages.h words for the command handlers.
#pragma once

#include <cstdint>
#include <string>

#include "outcome.h"

namespace calculator {

// Why a calculator tool gave no result.
enum class Reason {
    divisionByZero,       // a whole-number division by 0
    unusableBase,         // below 2, or, for writing digits 0 to 9, above 10
    noDigits,             // an empty string to read in a base
    notADigit,            // a character other than 0 to 9 among the digits
    digitNotBelowBase,    // a digit that the base does not have
    beyondThirtyTwoBits,  // a value beyond the signed 32-bit range
    notPositive,          // a weight or a height that is not a positive number
    massNotFinite,        // a body mass that would not be a finite number
};

// a + b, a - b and a * b modulo 2^32, as two's complement.
// [decision: wrap-32]
std::int32_t wrapAdd(std::int32_t a, std::int32_t b);
std::int32_t wrapSubtract(std::int32_t a, std::int32_t b);
std::int32_t wrapMultiply(std::int32_t a, std::int32_t b);

// The quotient of a whole-number division, truncated toward zero, and the
// remainder, with the sign of a.
struct Division {
    std::int32_t quotient = 0;
    std::int32_t remainder = 0;
};

// a divided by b; -2^31 divided by -1 wraps to -2^31 with remainder 0.
// Failure: divisionByZero.
// [decision: division-by-zero]
outcome::Result<Division, Reason> wholeDivision(std::int32_t a, std::int32_t b);

// base^exponent as the repeated 32-bit wrapping product, for exponent >= 0
// (exponent 0 gives 1). A negative exponent gives 1.
// [decision: powers]
std::int32_t wrapPower(std::int32_t base, std::int32_t exponent);

// 1 / base^|exponent| in double, for a negative exponent: inf for base 0.
// A non-negative exponent is taken by its magnitude all the same.
double reciprocalPower(std::int32_t base, std::int32_t exponent);

// The index-th root of number, pow(number, 1 / index) in double narrowed to
// float; for a negative number and an odd index (of either sign) the real
// root -pow(-number, 1 / index). nan for a negative number under an even
// index, and what pow gives for an infinite exponent when index is 0.
// [decision: odd-root-negative]
float nthRoot(std::int32_t number, std::int32_t index);

// Sine, cosine and tangent of an angle in degrees, in single precision.
// Never fail: an infinite or nan angle gives nan.
// [decision: trig-degrees]
float sineOfDegrees(float degrees);
float cosineOfDegrees(float degrees);
float tangentOfDegrees(float degrees);

// a op b for the operators + - * / with wrap-around, the quotient truncated
// toward zero; any other operator gives 0. Failure: divisionByZero.
outcome::Result<std::int32_t, Reason> simpleOperation(std::int32_t a, char op, std::int32_t b);

// The digits of number written in base (2 to 10), most significant first:
// "0" for 0, and "-" before the digits of a negative number's magnitude.
// Failure: unusableBase for a base outside 2 to 10.
outcome::Result<std::string, Reason> toBase(std::int32_t number, std::int32_t base);

// The value of digits read in base (any base of 2 or more, as long as each
// digit is below it). Failure, the first that holds: noDigits; unusableBase
// for a base below 2; then, going through the digits from the left,
// notADigit, digitNotBelowBase, or beyondThirtyTwoBits as soon as the value
// read so far exceeds 2^31 - 1.
outcome::Result<std::int32_t, Reason> fromBase(const std::string& digits, std::int32_t base);

// Body-fat percentage by the Deurenberg adult equation from the body mass
// index; sex 'M' or 'm' is male, any other character female. height in cm.
double bodyFatPercentage(char sex, std::int32_t age, double weightKg, double heightCm);

struct BodyMasses {
    double fatKg = 0;
    double leanKg = 0;
};

// The fat mass, the weight times the percentage above over 100, and the lean
// mass, the rest of the weight. Failure: notPositive when the weight or the
// height is not a positive number (nan included), massNotFinite when either
// mass would not be a finite number.
// [decision: body-composition]
outcome::Result<BodyMasses, Reason> bodyMassesKg(char sex, std::int32_t age, double weightKg,
                                                 double heightCm);

}  // namespace calculator
