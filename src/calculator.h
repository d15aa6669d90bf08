// The computations of the calculator commands: whole-number arithmetic on
// 32-bit values with results in 64 bits, so that none wraps around; powers,
// roots and the mean; trigonometry on angles in degrees; base conversion and
// the body-fat estimate. Nothing here reads or prints: a tool that can fail
// returns the reason, which messages.h words for the command handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    tangentUndefined,     // the tangent of 90 + 180k degrees
    notADecimal,          // an angle's text that is not a decimal number
    powerTooLarge,        // a power whose value lies beyond double
};

// total + value and total - value, exactly: a total of up to 2^31 values of
// 32 bits stays within 2^62, so 64 bits never wrap around.
// [decision: whole-numbers-exact]
std::int64_t add(std::int64_t total, std::int32_t value);
std::int64_t subtract(std::int64_t total, std::int32_t value);

// The quotient of a whole-number division, truncated toward zero, and the
// remainder, with the sign of a; in 64 bits, so that -2^31 divided by -1 is
// 2^31.
struct Division {
    std::int64_t quotient = 0;
    std::int64_t remainder = 0;
};

// a divided by b. Failure: divisionByZero.
// [decision: division-by-zero]
outcome::Result<Division, Reason> wholeDivision(std::int32_t a, std::int32_t b);

// A power: whole is set when the value is a whole number that fits 64 bits
// (exponent 0 gives 1, 0^0 included); value is the power in double in every
// case (whole rounded to double when whole is set).
struct Power {
    std::optional<std::int64_t> whole;
    double value = 0;
};

// base^exponent. A non-negative exponent gives the true whole number when it
// fits 64 bits, found by squaring with checked products; beyond, and for a
// negative exponent, pow in double directly (so 2^-1074 is the smallest
// double, not 1/inf), 0^-1 giving inf. Failure: powerTooLarge when a power of
// a base other than 0 lies beyond double.
// [decision: powers]
outcome::Result<Power, Reason> power(std::int32_t base, std::int32_t exponent);

// The index-th root of number, pow(number, 1 / index) in double; for a
// negative number and an odd index (of either sign) the real root
// -pow(-number, 1 / index). nan for a negative number under an even index,
// and what pow gives for an infinite exponent when index is 0.
// [decision: odd-root-negative]
double nthRoot(std::int32_t number, std::int32_t index);

// An angle in degrees reduced exactly: 90 * quadrant + residual degrees,
// modulo 360, with quadrant 0 to 3 and residual within 45 degrees of 0 (the
// nearest multiple of 90 taken, a tie at 45 going away from zero as round
// does).
struct ReducedAngle {
    int quadrant = 0;
    double residual = 0;
};

// The angle written in decimal: an optional sign, digits with an optional
// point (at least one digit), then an optional exponent, e or E, an optional
// sign and digits, the forms the stream reads as a double ("1e20", "-3630",
// ".5", "179.9999999999", "1.5E3"). The reduction is done on the decimal
// digits themselves, however many and whatever the exponent, and the
// residual rounded to double once, to the nearest; a residual that is not 0
// but too small for a double is the smallest one of its sign, so that only
// an angle on an axis has residual 0 (and never -0). Failure: notADecimal.
// [decision: trig-degrees]
outcome::Result<ReducedAngle, Reason> reduceDegrees(std::string_view decimal);

// Sine, cosine and tangent of a reduced angle, in double: the quadrant picks
// the function and the sign, and only the residual is turned into radians.
// The multiples of 30 and 45 with exact values give them (sin 30 is 0.5,
// tan 45 is 1, sin 180 is 0), and no result is -0. Tangent failure:
// tangentUndefined at 90 + 180k degrees.
double sineOf(const ReducedAngle& angle);
double cosineOf(const ReducedAngle& angle);
outcome::Result<double, Reason> tangentOf(const ReducedAngle& angle);

// An exact sum of doubles: a fixed-point number wide enough for every finite
// double and 2^64 of them, in limbs of 32 bits, so that no sum of values
// overflows or loses a digit. A non-finite value is kept apart and summed
// as doubles are.
struct ExactSum {
    static constexpr int kLimbs = 70;  // 2240 bits, from 2^-1127 up
    std::int64_t limbs[kLimbs] = {};
    int addsSinceCarry = 0;
    double nonFinite = 0;
};

// [decision: mean-exact-sum]
void addToSum(ExactSum& sum, double value);

// The sum divided by count, rounded to double from the exact sum (within an
// ulp): never beyond double when the values are finite and count is at
// least their number. A sum of exactly 0 gives 0.0 / count, so that a count
// of 0 gives nan and a negative one -0, as the plain division does.
double meanOf(const ExactSum& sum, double count);

// a op b for the operators + - * /, exact in 64 bits, the quotient truncated
// toward zero; any other operator gives 0. Failure: divisionByZero.
outcome::Result<std::int64_t, Reason> simpleOperation(std::int32_t a, char op, std::int32_t b);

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
// A percentage whose terms cancel to within their rounding error is 0: the
// formula's value cannot be told from 0 there, and -4e-17 would read as a
// result.
// [decision: body-fat-cancels]
double bodyFatPercentage(char sex, std::int32_t age, double weightKg, double heightCm);

struct BodyMasses {
    double fatKg = 0;
    double leanKg = 0;
};

// The fat mass, the weight times the percentage above over 100, and the lean
// mass, the rest of the weight (the weight times 100 minus the percentage,
// over 100, made 0 in the same way when it cancels). Failure: notPositive
// when the weight or the height is not a positive number (nan included),
// massNotFinite when either mass would not be a finite number.
// [decision: body-composition]
outcome::Result<BodyMasses, Reason> bodyMassesKg(char sex, std::int32_t age, double weightKg,
                                                 double heightCm);

}  // namespace calculator
