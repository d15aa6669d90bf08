// Calculator computations. The methods that keep every printed digit (the
// reduction of angles in degrees, the exact sum, the checked powers) are
// described in docs/decisions.md under "Calculator".
#include "calculator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace calculator {

std::int64_t add(std::int64_t total, std::int32_t value) {
    return total + value;
}

std::int64_t subtract(std::int64_t total, std::int32_t value) {
    return total - value;
}

outcome::Result<Division, Reason> wholeDivision(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return outcome::failure<Division>(Reason::divisionByZero);
    }
    // In 64 bits the one 32-bit quotient that overflows, -2^31 / -1, is 2^31.
    const std::int64_t dividend = a;
    const std::int64_t divisor = b;
    return outcome::success<Reason>(Division{dividend / divisor, dividend % divisor});
}

outcome::Result<std::int64_t, Reason> simpleOperation(std::int32_t a, char op, std::int32_t b) {
    // Sums, differences and products of two 32-bit values fit 64 bits.
    const std::int64_t wideA = a;
    switch (op) {
        case '+': return outcome::success<Reason>(wideA + b);
        case '-': return outcome::success<Reason>(wideA - b);
        case '*': return outcome::success<Reason>(wideA * b);
        case '/': {
            const outcome::Result<Division, Reason> division = wholeDivision(a, b);
            if (!division) {
                return outcome::failure<std::int64_t>(division.reason);
            }
            return outcome::success<Reason>(division.value->quotient);
        }
        default: return outcome::success<Reason>(std::int64_t{0});
    }
}

namespace {

// base^exponent for exponent >= 0 by squaring, or nothing as soon as a
// product needed would leave 64 bits.
std::optional<std::int64_t> wholePower(std::int64_t base, std::int32_t exponent) {
    std::int64_t result = 1;
    std::int64_t factor = base;
    for (std::int32_t left = exponent; left > 0; left /= 2) {
        if (left % 2 == 1 && __builtin_mul_overflow(result, factor, &result)) {
            return std::nullopt;
        }
        // The last factor is never used: squaring it could overflow for
        // nothing.
        if (left > 1 && __builtin_mul_overflow(factor, factor, &factor)) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace

outcome::Result<Power, Reason> power(std::int32_t base, std::int32_t exponent) {
    if (exponent >= 0) {
        if (const std::optional<std::int64_t> whole = wholePower(base, exponent)) {
            return outcome::success<Reason>(Power{whole, static_cast<double>(*whole)});
        }
    }
    const double value = std::pow(static_cast<double>(base), static_cast<double>(exponent));
    if (std::isinf(value) && base != 0) {
        return outcome::failure<Power>(Reason::powerTooLarge);
    }
    return outcome::success<Reason>(Power{std::nullopt, value});
}

double nthRoot(std::int32_t number, std::int32_t index) {
    const double x = number;
    // pow of a negative base is nan for any exponent that is not a whole
    // number, and 1/n is never one for an odd n beyond 1; the odd root of a
    // negative number is real all the same, the opposite of the root of its
    // magnitude.
    if (x < 0 && index % 2 != 0) {
        return -std::pow(-x, 1.0 / index);
    }
    return std::pow(x, 1.0 / index);
}

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// An angle as quarter turns and a rest: 90 * quarter + rest degrees, modulo
// 360, with quarter 0 to 3 and rest within 45 degrees of 0.
struct ReducedAngle {
    int quarter = 0;
    double rest = 0;
};

// Both steps are exact. fmod is. For rest: turn is below 360 in magnitude,
// so its unit in the last place divides 90 * quarters (a multiple of 2), and
// rest, a multiple of that unit no larger in magnitude than turn, is
// representable.
// degrees must be finite.
ReducedAngle reduce(double degrees) {
    const double turn = std::fmod(degrees, 360.0);
    const double quarters = std::round(turn / 90.0);
    const int quarter = (static_cast<int>(quarters) % 4 + 4) % 4;
    return ReducedAngle{quarter, turn - 90.0 * quarters};
}

// Sine and cosine of a rest within 45 degrees; 30 degrees, whose sine is
// exactly 0.5, is the one such angle with a rational value besides 0.
double sineOfRest(double rest) {
    if (std::fabs(rest) == 30.0) {
        return std::copysign(0.5, rest);
    }
    return std::sin(rest * kRadiansPerDegree);
}

double cosineOfRest(double rest) {
    return std::cos(rest * kRadiansPerDegree);
}

double tangentOfRest(double rest) {
    if (std::fabs(rest) == 45.0) {
        return std::copysign(1.0, rest);
    }
    return std::tan(rest * kRadiansPerDegree);
}

// Adding a positive zero turns a negative zero into 0 and leaves every other
// value as it is.
double withoutNegativeZero(double value) {
    return value + 0.0;
}

}  // namespace

double sineOfDegrees(double degrees) {
    if (!std::isfinite(degrees)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const ReducedAngle angle = reduce(degrees);
    switch (angle.quarter) {
        case 0: return withoutNegativeZero(sineOfRest(angle.rest));
        case 1: return withoutNegativeZero(cosineOfRest(angle.rest));
        case 2: return withoutNegativeZero(-sineOfRest(angle.rest));
        default: return withoutNegativeZero(-cosineOfRest(angle.rest));
    }
}

double cosineOfDegrees(double degrees) {
    if (!std::isfinite(degrees)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const ReducedAngle angle = reduce(degrees);
    switch (angle.quarter) {
        case 0: return withoutNegativeZero(cosineOfRest(angle.rest));
        case 1: return withoutNegativeZero(-sineOfRest(angle.rest));
        case 2: return withoutNegativeZero(-cosineOfRest(angle.rest));
        default: return withoutNegativeZero(sineOfRest(angle.rest));
    }
}

outcome::Result<double, Reason> tangentOfDegrees(double degrees) {
    if (!std::isfinite(degrees)) {
        return outcome::success<Reason>(std::numeric_limits<double>::quiet_NaN());
    }
    const ReducedAngle angle = reduce(degrees);
    if (angle.quarter % 2 == 0) {
        return outcome::success<Reason>(withoutNegativeZero(tangentOfRest(angle.rest)));
    }
    // tan(90 + r) = -1 / tan(r): no value where tan(r) is 0.
    if (angle.rest == 0) {
        return outcome::failure<double>(Reason::tangentUndefined);
    }
    return outcome::success<Reason>(withoutNegativeZero(-1.0 / tangentOfRest(angle.rest)));
}

namespace {

// The exact sum's fixed point: limb i weighs 2^(32 i - kLowestBit). A double
// is m 2^(e - 53) with a 53-bit m and e from -1073 to 1024, so its bits lie
// from 2^-1126 up; the limbs above 2^1024 leave 64 bits for carries.
constexpr int kLimbBits = 32;
constexpr int kLowestBit = 1127;
constexpr std::int64_t kLimbBase = std::int64_t{1} << kLimbBits;
constexpr std::uint64_t kLimbMask = 0xFFFFFFFFu;
// An addition adds less than 2^33 to a limb; carrying before 2^28 additions
// keeps every limb within 2^62.
constexpr int kAddsBetweenCarries = 1 << 28;

std::int64_t floorDivideByBase(std::int64_t value) {
    return value >= 0 ? value / kLimbBase : -((-value + kLimbBase - 1) / kLimbBase);
}

// Leaves every limb but the top one in [0, 2^32), the same number.
void carry(std::int64_t (&limbs)[ExactSum::kLimbs]) {
    for (int i = 0; i + 1 < ExactSum::kLimbs; ++i) {
        const std::int64_t over = floorDivideByBase(limbs[i]);
        limbs[i] -= over * kLimbBase;
        limbs[i + 1] += over;
    }
}

}  // namespace

void addToSum(ExactSum& sum, double value) {
    if (!std::isfinite(value)) {
        sum.nonFinite += value;
        return;
    }
    if (value == 0) {
        return;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int bit = exponent - 53 + kLowestBit;
    const int limb = bit / kLimbBits;
    const int shift = bit % kLimbBits;
    const std::uint64_t low = (mantissa & kLimbMask) << shift;
    const std::uint64_t high = (mantissa >> kLimbBits) << shift;
    const std::int64_t parts[3] = {
        static_cast<std::int64_t>(low & kLimbMask),
        static_cast<std::int64_t>((low >> kLimbBits) + (high & kLimbMask)),
        static_cast<std::int64_t>(high >> kLimbBits),
    };
    for (int k = 0; k < 3; ++k) {
        sum.limbs[limb + k] += value < 0 ? -parts[k] : parts[k];
    }
    if (++sum.addsSinceCarry == kAddsBetweenCarries) {
        carry(sum.limbs);
        sum.addsSinceCarry = 0;
    }
}

double meanOf(const ExactSum& sum, double count) {
    if (sum.nonFinite != 0 || std::isnan(sum.nonFinite)) {
        return sum.nonFinite / count;
    }
    std::int64_t limbs[ExactSum::kLimbs];
    std::copy(std::begin(sum.limbs), std::end(sum.limbs), std::begin(limbs));
    carry(limbs);
    const bool negative = limbs[ExactSum::kLimbs - 1] < 0;
    if (negative) {
        for (std::int64_t& limb : limbs) {
            limb = -limb;
        }
        carry(limbs);
    }
    int top = ExactSum::kLimbs - 1;
    while (top >= 0 && limbs[top] == 0) {
        --top;
    }
    if (top < 0) {
        return 0.0 / count;
    }
    const auto limbAt = [&limbs](int i) {
        return i >= 0 ? static_cast<std::uint64_t>(limbs[i]) : std::uint64_t{0};
    };
    // The 64 bits from the leading one down, and whether any bit below them
    // is set: folded into the lowest of the 64, it makes the conversion to
    // double round as the whole number would.
    int lead = 0;
    while (lead < kLimbBits && (limbAt(top) >> lead) != 0) {
        ++lead;
    }
    std::uint64_t bits = (limbAt(top) << (64 - lead)) | (limbAt(top - 1) << (kLimbBits - lead)) |
                         (limbAt(top - 2) >> lead);
    bool sticky = (limbAt(top - 2) & ((std::uint64_t{1} << lead) - 1)) != 0;
    for (int i = top - 3; i >= 0 && !sticky; --i) {
        sticky = limbs[i] != 0;
    }
    if (sticky) {
        bits |= 1;
    }
    const int lowestBit = kLimbBits * (top - 2) + lead - kLowestBit;
    const double mean = std::ldexp(static_cast<double>(bits) / count, lowestBit);
    return negative ? -mean : mean;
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

namespace {

// The formula's terms, in percent of the body weight: P = age + bmi - offset.
struct FatTerms {
    double age = 0;
    double bmi = 0;
    double offset = 0;
};

FatTerms fatTerms(char sex, std::int32_t age, double weightKg, double heightCm) {
    const double heightM = heightCm / kCentimetresPerMetre;
    const double bmi = weightKg / (heightM * heightM);
    const double offset = (sex == 'M' || sex == 'm') ? kMaleOffset : kFemaleOffset;
    return FatTerms{age * kFatPerYear, bmi * kFatPerBmiUnit, offset};
}

// Each term carries a few roundings (its decimal constant, its product, the
// body mass index), each within 2^-53 of it, and the additions one more each:
// a sum within 8 epsilons of the terms' magnitudes is 0 within the formula's
// own rounding.
constexpr double kCancellation = 8 * std::numeric_limits<double>::epsilon();

double zeroWhenCancelled(double sum, double magnitudes) {
    return std::isfinite(magnitudes) && std::fabs(sum) <= kCancellation * magnitudes ? 0.0 : sum;
}

}  // namespace

double bodyFatPercentage(char sex, std::int32_t age, double weightKg, double heightCm) {
    const FatTerms terms = fatTerms(sex, age, weightKg, heightCm);
    return zeroWhenCancelled(terms.age + terms.bmi - terms.offset,
                             std::fabs(terms.age) + std::fabs(terms.bmi) + terms.offset);
}

outcome::Result<BodyMasses, Reason> bodyMassesKg(char sex, std::int32_t age, double weightKg,
                                                 double heightCm) {
    if (!(weightKg > 0) || !(heightCm > 0)) {
        return outcome::failure<BodyMasses>(Reason::notPositive);
    }
    const FatTerms terms = fatTerms(sex, age, weightKg, heightCm);
    const double fatPercent = bodyFatPercentage(sex, age, weightKg, heightCm);
    const double leanPercent =
        zeroWhenCancelled(100.0 + terms.offset - terms.age - terms.bmi,
                          100.0 + terms.offset + std::fabs(terms.age) + std::fabs(terms.bmi));
    const double fat = weightKg * fatPercent / 100.0;
    const double lean = weightKg * leanPercent / 100.0;
    if (!std::isfinite(fat) || !std::isfinite(lean)) {
        return outcome::failure<BodyMasses>(Reason::massNotFinite);
    }
    return outcome::success<Reason>(BodyMasses{fat, lean});
}

}  // namespace calculator
