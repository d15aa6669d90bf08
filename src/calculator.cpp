// Calculator computations. The methods that keep every printed digit (the
// reduction of angles in degrees, the exact sum, the checked powers) are
// described in docs/decisions.md under "Calculator".
#include "calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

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

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// An exponent is kept within this bound, and a text must be shorter: the
// exponent of the value, the written one less the digits after the point,
// then stays within 64 bits, and one beyond the bound reduces as the bound
// does (a whole number ending in more than two zeros, or a fraction far
// below the smallest double).
constexpr std::int64_t kExponentBound = 100000000000000000;  // 10^17

// A decimal number: digits * 10^exponent, the digits without a leading or a
// trailing zero, none for 0.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

std::optional<Decimal> readDecimal(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(kExponentBound)) {
        return std::nullopt;
    }
    Decimal decimal;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        decimal.negative = text[at] == '-';
        ++at;
    }
    bool anyDigit = false;
    std::int64_t afterPoint = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char ch = text[at];
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(ch)) {
            break;
        }
        anyDigit = true;
        afterPoint += point ? 1 : 0;
        if (ch != '0' || !decimal.digits.empty()) {
            decimal.digits.push_back(ch);
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    std::int64_t written = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (at == text.size() || !isDigit(text[at])) {
            return std::nullopt;
        }
        for (; at < text.size() && isDigit(text[at]); ++at) {
            // At most the bound before, at most ten times it and 9 after.
            written = std::min(written * 10 + (text[at] - '0'), kExponentBound);
        }
        written = negativeExponent ? -written : written;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    decimal.exponent = written - afterPoint;
    while (!decimal.digits.empty() && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
    return decimal;
}

int modulo360(std::string_view digits) {
    int remainder = 0;
    for (const char digit : digits) {
        remainder = (remainder * 10 + (digit - '0')) % 360;
    }
    return remainder;
}

// 10^power modulo 360, for a power of 0 or more: from 10^3 on it is 280, as
// 280 * 10 = 2800 is 280 modulo 360 again.
int powerOfTenModulo360(std::int64_t power) {
    switch (power) {
        case 0: return 1;
        case 1: return 10;
        case 2: return 100;
        default: return 280;
    }
}

// 1 - 0.digits, digit by digit: the digits' last is not 0, so no digit of
// the difference borrows but the last, 10 - d, and every other is 9 - d.
std::string complementToOne(std::string_view digits) {
    std::string complement(digits.size(), '9');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        complement[i] = static_cast<char>('9' - digits[i] + '0');
    }
    complement.back() = static_cast<char>(complement.back() + 1);
    return complement;
}

// The double nearest a decimal text of the residual's, or, when that is 0,
// the smallest double of the text's sign: the text's value is never 0.
double nearestNotZero(const std::string& text) {
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // A residual lies within 45 degrees: only a value too small for a
        // double is out of range.
        value = text.front() == '-' ? -std::numeric_limits<double>::denorm_min()
                                    : std::numeric_limits<double>::denorm_min();
    }
    return value;
}

// Sine and cosine of a residual within 45 degrees; 30 degrees, whose sine is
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

outcome::Result<ReducedAngle, Reason> reduceDegrees(std::string_view text) {
    const std::optional<Decimal> decimal = readDecimal(text);
    if (!decimal) {
        return outcome::failure<ReducedAngle>(Reason::notADecimal);
    }
    const std::string_view digits = decimal->digits;
    const auto count = static_cast<std::int64_t>(digits.size());
    // The magnitude is whole + 0.(zeros)(fraction), whole the whole part
    // modulo 360; fraction, when there is one, ends in a digit other than 0.
    int whole = 0;
    std::string_view fraction;
    std::int64_t zeros = 0;
    if (decimal->exponent >= 0) {
        whole = modulo360(digits) * powerOfTenModulo360(decimal->exponent) % 360;
    } else if (-decimal->exponent < count) {
        const auto split = static_cast<std::size_t>(count + decimal->exponent);
        whole = modulo360(digits.substr(0, split));
        fraction = digits.substr(split);
    } else {
        fraction = digits;
        zeros = -decimal->exponent - count;
    }
    // The nearest multiple of 90, quarters of it: the magnitude's distance
    // from it, rest + 0.(zeros)(fraction), is below 45 exactly when the
    // whole part's is. A whole part with its remainder by 90 from 45 up
    // rounds up, as round does at the tie of 45 itself.
    const int quarters = whole / 90 + (whole % 90 >= 45 ? 1 : 0);
    const int rest = whole - 90 * quarters;
    double magnitude = rest;
    if (!fraction.empty()) {
        // The residual written in decimal, rounded once. Zeros before the
        // fraction come from the exponent alone, with a whole part of 0.
        std::string written;
        if (zeros > 0) {
            written.append("0.").append(fraction).append("e-").append(std::to_string(zeros));
        } else if (rest >= 0) {
            written.append(std::to_string(rest)).append(".").append(fraction);
        } else {
            // rest + f is -((-rest - 1) + (1 - f)).
            written.append("-").append(std::to_string(-rest - 1)).append(".");
            written.append(complementToOne(fraction));
        }
        magnitude = nearestNotZero(written);
    }
    ReducedAngle angle;
    angle.quadrant = (decimal->negative ? 4 - quarters % 4 : quarters) % 4;
    angle.residual = withoutNegativeZero(decimal->negative ? -magnitude : magnitude);
    return outcome::success<Reason>(angle);
}

double sineOf(const ReducedAngle& angle) {
    switch (angle.quadrant) {
        case 0: return withoutNegativeZero(sineOfRest(angle.residual));
        case 1: return withoutNegativeZero(cosineOfRest(angle.residual));
        case 2: return withoutNegativeZero(-sineOfRest(angle.residual));
        default: return withoutNegativeZero(-cosineOfRest(angle.residual));
    }
}

double cosineOf(const ReducedAngle& angle) {
    switch (angle.quadrant) {
        case 0: return withoutNegativeZero(cosineOfRest(angle.residual));
        case 1: return withoutNegativeZero(-sineOfRest(angle.residual));
        case 2: return withoutNegativeZero(-cosineOfRest(angle.residual));
        default: return withoutNegativeZero(sineOfRest(angle.residual));
    }
}

outcome::Result<double, Reason> tangentOf(const ReducedAngle& angle) {
    if (angle.quadrant % 2 == 0) {
        return outcome::success<Reason>(withoutNegativeZero(tangentOfRest(angle.residual)));
    }
    // tan(90 + r) = -1 / tan(r): no value where r is 0.
    if (angle.residual == 0) {
        return outcome::failure<double>(Reason::tangentUndefined);
    }
    return outcome::success<Reason>(withoutNegativeZero(-1.0 / tangentOfRest(angle.residual)));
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
