// Calculator computations.
#include "calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calculator {

namespace {

// Converting an out-of-range unsigned value to a signed one is defined
// (modulo 2^32) since C++20 and implementation-defined before; every
// compiler this builds with wraps, which is exactly what is wanted.
std::int32_t toSigned(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

bool isWrappingDivision(std::int32_t a, std::int32_t b) {
    return a == std::numeric_limits<std::int32_t>::min() && b == -1;
}

// Quotient and remainder for a divisor other than 0.
std::int32_t wrapDivide(std::int32_t a, std::int32_t b) {
    return isWrappingDivision(a, b) ? a : a / b;
}

std::int32_t wrapRemainder(std::int32_t a, std::int32_t b) {
    return isWrappingDivision(a, b) ? 0 : a % b;
}

}  // namespace

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return toSigned(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrapSubtract(std::int32_t a, std::int32_t b) {
    return toSigned(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t wrapMultiply(std::int32_t a, std::int32_t b) {
    return toSigned(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

outcome::Result<Division, Reason> wholeDivision(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return outcome::failure<Division>(Reason::divisionByZero);
    }
    return outcome::success<Reason>(Division{wrapDivide(a, b), wrapRemainder(a, b)});
}

outcome::Result<std::int32_t, Reason> simpleOperation(std::int32_t a, char op, std::int32_t b) {
    switch (op) {
        case '+': return outcome::success<Reason>(wrapAdd(a, b));
        case '-': return outcome::success<Reason>(wrapSubtract(a, b));
        case '*': return outcome::success<Reason>(wrapMultiply(a, b));
        case '/': {
            const outcome::Result<Division, Reason> division = wholeDivision(a, b);
            if (!division) {
                return outcome::failure<std::int32_t>(division.reason);
            }
            return outcome::success<Reason>(division.value->quotient);
        }
        default: return outcome::success<Reason>(std::int32_t{0});
    }
}

std::int32_t wrapPower(std::int32_t base, std::int32_t exponent) {
    // Squaring gives the same residue modulo 2^32 as the repeated product,
    // without two thousand million multiplications for a large exponent.
    std::uint32_t result = 1;
    std::uint32_t factor = static_cast<std::uint32_t>(base);
    for (std::int32_t left = std::max<std::int32_t>(exponent, 0); left > 0; left /= 2) {
        if (left % 2 == 1) {
            result *= factor;
        }
        factor *= factor;
    }
    return toSigned(result);
}

double reciprocalPower(std::int32_t base, std::int32_t exponent) {
    const double magnitude = std::fabs(static_cast<double>(exponent));
    return 1.0 / std::pow(static_cast<double>(base), magnitude);
}

float nthRoot(std::int32_t number, std::int32_t index) {
    const double x = number;
    // pow of a negative base is nan for any exponent that is not a whole
    // number, and 1/n is never one for an odd n beyond 1; the odd root of a
    // negative number is real all the same, the opposite of the root of its
    // magnitude.
    if (x < 0 && index % 2 != 0) {
        return static_cast<float>(-std::pow(-x, 1.0 / index));
    }
    return static_cast<float>(std::pow(x, 1.0 / index));
}

namespace {

constexpr float kRadiansPerDegree = static_cast<float>(3.14159265358979323846 / 180.0);

}  // namespace

float sineOfDegrees(float degrees) {
    return std::sin(degrees * kRadiansPerDegree);
}

float cosineOfDegrees(float degrees) {
    return std::cos(degrees * kRadiansPerDegree);
}

float tangentOfDegrees(float degrees) {
    return std::tan(degrees * kRadiansPerDegree);
}

outcome::Result<std::string, Reason> toBase(std::int32_t number, std::int32_t base) {
    if (base < 2 || base > 10) {
        return outcome::failure<std::string>(Reason::unusableBase);
    }
    if (number == 0) {
        return outcome::success<Reason>(std::string("0"));
    }
    // The magnitude in unsigned arithmetic, so that -2^31 has one too.
    std::uint32_t magnitude =
        number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    const std::uint32_t radix = static_cast<std::uint32_t>(base);
    std::string digits;
    while (magnitude > 0) {
        digits += static_cast<char>('0' + magnitude % radix);
        magnitude /= radix;
    }
    if (number < 0) {
        digits += '-';
    }
    std::reverse(digits.begin(), digits.end());
    return outcome::success<Reason>(digits);
}

outcome::Result<std::int32_t, Reason> fromBase(const std::string& digits, std::int32_t base) {
    const auto refuse = [](Reason reason) { return outcome::failure<std::int32_t>(reason); };
    if (digits.empty()) {
        return refuse(Reason::noDigits);
    }
    if (base < 2) {
        return refuse(Reason::unusableBase);
    }
    // Both factors stay below 2^31, so the product cannot overflow 64 bits.
    std::int64_t value = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') {
            return refuse(Reason::notADigit);
        }
        if (ch - '0' >= base) {
            return refuse(Reason::digitNotBelowBase);
        }
        value = value * base + (ch - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return refuse(Reason::beyondThirtyTwoBits);
        }
    }
    return outcome::success<Reason>(static_cast<std::int32_t>(value));
}

namespace {

// The coefficients of the adult body-fat equation: percentage =
// 1.2 x body mass index + 0.23 x age - 16.2 for men, - 5.4 for women.
constexpr double kFatPerBmiUnit = 1.2;
constexpr double kFatPerYear = 0.23;
constexpr double kMaleOffset = 16.2;
constexpr double kFemaleOffset = 5.4;

constexpr double kCentimetresPerMetre = 100.0;

}  // namespace

double bodyFatPercentage(char sex, std::int32_t age, double weightKg, double heightCm) {
    const double heightM = heightCm / kCentimetresPerMetre;
    const double bmi = weightKg / (heightM * heightM);
    const double offset = (sex == 'M' || sex == 'm') ? kMaleOffset : kFemaleOffset;
    return age * kFatPerYear + bmi * kFatPerBmiUnit - offset;
}

outcome::Result<BodyMasses, Reason> bodyMassesKg(char sex, std::int32_t age, double weightKg,
                                                 double heightCm) {
    if (!(weightKg > 0) || !(heightCm > 0)) {
        return outcome::failure<BodyMasses>(Reason::notPositive);
    }
    const double fat = weightKg * bodyFatPercentage(sex, age, weightKg, heightCm) / 100.0;
    const double lean = weightKg - fat;
    if (!std::isfinite(fat) || !std::isfinite(lean)) {
        return outcome::failure<BodyMasses>(Reason::massNotFinite);
    }
    return outcome::success<Reason>(BodyMasses{fat, lean});
}

}  // namespace calculator
