// Unit tests of the calculator computations: powers and roots, division,
// angles in degrees, base conversion both ways and the body-composition
// estimate; a refusal is checked by its reason.
#include "calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace {

using calculator::Reason;

// The magnitude of kMin, 2147483648, is one more than kMax, so negating kMin or dividing it by -1
// has no 32-bit result; many rows below sit on that edge.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The expected values are the exact powers reduced modulo 2^32 and read as signed: 2^31 becomes
// kMin, 2^32 becomes 0, and kMin squared is 2^62, again 0. An exponent of 0 gives 1 even for base
// 0, and the odd exponent kMax leaves -1 as it is.
TEST(WrapPower, RepeatedProductModulo2To32) {
    struct Row {
        std::int32_t base;
        std::int32_t exponent;
        std::int32_t expected;
    };
    const Row rows[] = {
        {2, 10, 1024}, {2, 31, kMin}, {3, 1, 3},      {5, 0, 1},    {0, 0, 1},
        {-2, 3, -8},   {2, 32, 0},    {-1, kMax, -1}, {2, kMax, 0}, {kMin, 2, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(calculator::wrapPower(row.base, row.exponent), row.expected)
            << row.base << "^" << row.exponent;
    }
}

TEST(WrapPower, SquaringAgreesWithTheRepeatedWrappingProduct) {
    // These bases are all odd, and the powers of an odd number stay odd modulo 2^32. The product
    // therefore never collapses to 0, as powers of 2 do from the 32nd on, and every exponent up to
    // 100 remains a real comparison.
    for (const std::int32_t base : {3, -7, 65537, 123456789, kMax}) {
        std::int32_t product = base;
        // At the top of each turn product is base to the power exponent, wrapped; it is multiplied
        // on only after the check, so that the two stay in step.
        for (std::int32_t exponent = 1; exponent <= 100; ++exponent) {
            ASSERT_EQ(calculator::wrapPower(base, exponent), product) << base << "^" << exponent;
            product = calculator::wrapMultiply(product, base);
        }
    }
}

// A reason is compared through its name in the tables, so each one needs its own case here: two
// reasons that both fell through to "?" would compare equal. Leaving out a default lets a compiler
// that warns about unhandled enumerators point at a new one.
const char* nameOf(Reason reason) {
    switch (reason) {
        case Reason::divisionByZero: return "divisionByZero";
        case Reason::unusableBase: return "unusableBase";
        case Reason::noDigits: return "noDigits";
        case Reason::notADigit: return "notADigit";
        case Reason::digitNotBelowBase: return "digitNotBelowBase";
        case Reason::beyondThirtyTwoBits: return "beyondThirtyTwoBits";
        case Reason::notPositive: return "notPositive";
        case Reason::massNotFinite: return "massNotFinite";
    }
    return "?";
}

// A result as text, or the name of the reason there is none, so that a row
// of a table can expect either.
template <typename Value>
std::string shown(const outcome::Result<Value, Reason>& result) {
    // The value is dereferenced further down, so a refusal has to leave here first.
    if (!result) {
        return nameOf(result.reason);
    }
    // The choice must be made at compile time: std::to_string has no overload for a std::string,
    // so the other branch would not compile for a text result.
    if constexpr (std::is_same_v<Value, std::string>) {
        return *result.value;
    } else {
        return std::to_string(*result.value);
    }
}

// What a row expects: a value, or the reason there is none.
struct Expected {
    // The constructors are implicit so that a row can hold a plain 5 or a Reason in its last
    // place. A literal 0 could also convert to a null const char*, but the integer constructor is
    // the better match, so it becomes the text "0".
    Expected(std::int32_t value) : text(std::to_string(value)) {}
    Expected(const char* value) : text(value) {}
    Expected(Reason reason) : text(nameOf(reason)) {}
    std::string text;
};

// The remainder takes the sign of the dividend, so that quotient * b + remainder gives a back: -7
// / 2 is -3 with -1 left, 7 / -2 is -3 with 1 left. For kMin / -1 the true quotient 2147483648
// does not fit; it wraps to kMin, and the remainder is 0.
TEST(WholeDivision, TruncatesTowardZeroAndTheMinimumByMinusOneWraps) {
    struct Row {
        std::int32_t a;
        std::int32_t b;
        std::int32_t quotient;
        std::int32_t remainder;
    };
    const Row rows[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1},     {7, -2, -3, 1},     {-7, -2, 3, -1},
        {0, 5, 0, 0}, {kMin, -1, kMin, 0}, {kMin, 1, kMin, 0}, {kMax, -1, -kMax, 0},
    };
    for (const Row& row : rows) {
        const auto division = calculator::wholeDivision(row.a, row.b);
        // An assertion that ends the test, since the next lines dereference the value.
        ASSERT_TRUE(division.ok()) << row.a << " / " << row.b;
        EXPECT_EQ(division.value->quotient, row.quotient) << row.a << " / " << row.b;
        EXPECT_EQ(division.value->remainder, row.remainder) << row.a << " % " << row.b;
    }
    // The dividend makes no difference to the refusal: 0 / 0 and kMin / 0 give the same reason as
    // 5 / 0.
    for (const std::int32_t a : {5, 0, kMin}) {
        const auto division = calculator::wholeDivision(a, 0);
        ASSERT_FALSE(division.ok()) << a << " / 0";
        EXPECT_EQ(division.reason, Reason::divisionByZero);
    }
}

// Addition, subtraction and multiplication wrap like the powers: kMax + 1 is kMin, and 65536 *
// 65536 is 2^32, hence 0. '%' counts among the unknown operators, so 5 % 2 gives 0 and not the
// remainder 1.
TEST(SimpleOperation, AZeroDivisorIsRefusedAndAnUnknownOperatorGivesZero) {
    struct Row {
        std::int32_t a;
        char op;
        std::int32_t b;
        Expected expected;
    };
    const Row rows[] = {
        {2, '+', 3, 5},
        {kMax, '+', 1, kMin},
        {kMin, '-', 1, kMax},
        {65536, '*', 65536, 0},
        {-7, '/', 2, -3},
        {kMin, '/', -1, kMin},
        {5, '/', 0, Reason::divisionByZero},
        {0, '/', 0, Reason::divisionByZero},
        {5, '%', 2, 0},
        {5, 'x', 2, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shown(calculator::simpleOperation(row.a, row.op, row.b)), row.expected.text)
            << row.a << ' ' << row.op << ' ' << row.b;
    }
}

TEST(ReciprocalPower, NegativeExponentGivesOneOverTheMagnitudePower) {
    EXPECT_DOUBLE_EQ(calculator::reciprocalPower(5, -2), 0.04);
    EXPECT_DOUBLE_EQ(calculator::reciprocalPower(2, -1), 0.5);
    EXPECT_DOUBLE_EQ(calculator::reciprocalPower(-2, -3), -0.125);
    // Zero to a negative power is 1 / 0, which is expected as infinity and not as a refusal.
    EXPECT_EQ(calculator::reciprocalPower(0, -1), std::numeric_limits<double>::infinity());
    // The exponent's magnitude, 2^31, does not fit an int32_t and must be formed in a wider type.
    // The power then overflows a double to infinity, whose reciprocal is exactly 0.
    EXPECT_EQ(calculator::reciprocalPower(2, kMin), 0.0);
}

TEST(NthRoot, PowOfTheReciprocalIndexInSinglePrecision) {
    EXPECT_EQ(calculator::nthRoot(27, 3), 3.0f);
    EXPECT_NEAR(calculator::nthRoot(2, 2), 1.41421f, 1e-5);
    EXPECT_NEAR(calculator::nthRoot(10, 3), 2.15443f, 1e-5);
    EXPECT_EQ(calculator::nthRoot(-8, 1), -8.0f);
    EXPECT_EQ(calculator::nthRoot(4, -2), 0.5f);
}

// The root is taken of the magnitude and the sign put back: -27 with index -3 has the cube root
// -3, whose reciprocal is -1/3. For kMin that magnitude is 2^31, beyond an int32_t, and its 31st
// root is 2.
TEST(NthRoot, OddRootOfANegativeNumberIsReal) {
    struct Row {
        std::int32_t number;
        std::int32_t index;
        float expected;
    };
    const Row rows[] = {
        {-8, 3, -2.0f},    {-27, -3, -1.0f / 3.0f}, {-32, 5, -2.0f},   {-1, 7, -1.0f},
        {kMin, 31, -2.0f}, {-8, 1, -8.0f},          {-8, -1, -0.125f},
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(calculator::nthRoot(row.number, row.index), row.expected)
            << row.number << " " << row.index;
    }
    // An even index keeps nan; index 0 keeps pow's result for an infinite
    // exponent; a positive number is unchanged by the odd-index path.
    EXPECT_TRUE(std::isnan(calculator::nthRoot(-8, 2)));
    EXPECT_TRUE(std::isnan(calculator::nthRoot(-16, -4)));
    // The reciprocal of index 0 is infinite, and pow of a base whose magnitude exceeds 1 to plus
    // infinity is plus infinity, even for a negative base.
    EXPECT_EQ(calculator::nthRoot(-8, 0), std::pow(-8.0, INFINITY));
    EXPECT_EQ(calculator::nthRoot(8, 3), 2.0f);
}

TEST(Trigonometry, DegreesTurnIntoRadiansByPiOver180) {
    // Within single precision; the printed six digits are 0.5, 0.5 and 1.
    EXPECT_NEAR(calculator::sineOfDegrees(30), 0.5f, 1e-6);
    EXPECT_NEAR(calculator::cosineOfDegrees(60), 0.5f, 1e-6);
    EXPECT_NEAR(calculator::tangentOfDegrees(45), 1.0f, 1e-6);
    EXPECT_NEAR(calculator::sineOfDegrees(-90), -1.0f, 1e-6);
    EXPECT_NEAR(calculator::cosineOfDegrees(180), -1.0f, 1e-6);
    // At 0 degrees the angle carries no rounding from pi, so the results are compared exactly.
    EXPECT_EQ(calculator::sineOfDegrees(0), 0.0f);
    EXPECT_EQ(calculator::cosineOfDegrees(0), 1.0f);
}

// A negative number is a minus sign before the digits of its magnitude, so kMin needs 2147483648
// to be held without overflow. As an example, 255 is 3 * 64 + 7 * 8 + 7, hence "377" in base 8.
TEST(ToBase, DigitsMostSignificantFirst) {
    struct Row {
        std::int32_t number;
        std::int32_t base;
        const char* expected;
    };
    const Row rows[] = {
        {10, 2, "1010"},
        {255, 8, "377"},
        {6, 2, "110"},
        {7, 10, "7"},
        {1, 2, "1"},
        {1, 9, "1"},
        {0, 5, "0"},
        {-10, 2, "-1010"},
        {kMax, 10, "2147483647"},
        {kMin, 10, "-2147483648"},
        {kMin, 2, "-10000000000000000000000000000000"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shown(calculator::toBase(row.number, row.base)), row.expected)
            << row.number << " in base " << row.base;
    }
}

// Bases 2 to 10 are usable here, and 1 and 11 are the nearest on either side. fromBase has no such
// upper bound: it takes base 16 and even kMax, as long as the digits are decimal.
TEST(ToBase, RefusesBasesWithoutDecimalDigits) {
    for (const std::int32_t base : {kMin, -2, 0, 1, 11, 16}) {
        const auto digits = calculator::toBase(255, base);
        ASSERT_FALSE(digits.ok()) << "base " << base;
        EXPECT_EQ(digits.reason, Reason::unusableBase) << "base " << base;
    }
}

// Leading zeros add nothing, so a string with more than 32 digits can still be in range. In base
// kMax, "10" is 1 * kMax + 0, the largest value that fits.
TEST(FromBase, ValueOfTheDigits) {
    struct Row {
        const char* digits;
        std::int32_t base;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"1010", 2, 10},
        {"377", 8, 255},
        {"0011", 2, 3},
        {"0", 7, 0},
        {"10", 16, 16},
        {"2147483647", 10, kMax},
        {"1111111111111111111111111111111", 2, kMax},
        {"000000000000000000000000000000000000000001", 2, 1},
        {"10", kMax, kMax},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shown(calculator::fromBase(row.digits, row.base)), std::to_string(row.expected))
            << row.digits << " in base " << row.base;
    }
}

// An empty string is reported before an unusable base, as "" in base 1 shows. Letters are refused
// even in base 16, and a sign is no digit. In "99999999999A" the tenth 9 already takes the value
// past kMax, before the letter is reached.
TEST(FromBase, RefusesWhatIsNotADigitStringOfTheBase) {
    struct Row {
        const char* digits;
        std::int32_t base;
        Reason reason;
    };
    const Row rows[] = {
        {"", 10, Reason::noDigits},
        {"", 1, Reason::noDigits},
        {"1", 1, Reason::unusableBase},
        {"0", 0, Reason::unusableBase},
        {"1", -10, Reason::unusableBase},
        {"1A", 16, Reason::notADigit},
        {"-1", 10, Reason::notADigit},
        {"+1", 10, Reason::notADigit},
        {" 1", 10, Reason::notADigit},
        {"1/", 10, Reason::notADigit},  // the character just below "0"
        {"1:", 10, Reason::notADigit},  // and the one just above "9"
        {"2", 2, Reason::digitNotBelowBase},
        {"19", 9, Reason::digitNotBelowBase},
        {"2147483648", 10, Reason::beyondThirtyTwoBits},
        {"11111111111111111111111111111111", 2, Reason::beyondThirtyTwoBits},
        {"100", kMax, Reason::beyondThirtyTwoBits},
        // From the left, the first fault is the one reported.
        {"99999999999A", 10, Reason::beyondThirtyTwoBits},
        {"9A", 9, Reason::digitNotBelowBase},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shown(calculator::fromBase(row.digits, row.base)), Expected(row.reason).text)
            << '"' << row.digits << "\" in base " << row.base;
    }
}

// Both results are dereferenced unchecked, so the bases must stay within 2 to 10 and the numbers
// at 0 or above: toBase writes a minus sign that fromBase refuses.
TEST(FromBase, UndoesToBase) {
    for (const std::int32_t base : {2, 3, 7, 10}) {
        for (const std::int32_t number : {0, 1, 9, 10, 1000, 65535, kMax}) {
            EXPECT_EQ(*calculator::fromBase(*calculator::toBase(number, base).value, base).value,
                      number)
                << number << " in base " << base;
        }
    }
}

// Height is in centimetres. For 70 kg and 175 cm the index is 70 / 1.75^2 = 22.857, and 1.2 *
// 22.857 + 0.23 * 30 - 10.8 - 5.4 gives 18.1286 for 'M'. The 10.8 is taken off only for 'M' and
// 'm'; 'x' is computed as 'F' is.
TEST(BodyFatPercentage, DeurenbergFromTheBodyMassIndex) {
    struct Row {
        char sex;
        std::int32_t age;
        double weight;
        double height;
        double expected;
    };
    const Row rows[] = {
        {'M', 30, 70, 175, 18.1286}, {'m', 30, 70, 175, 18.1286}, {'F', 30, 70, 175, 28.9286},
        {'f', 30, 70, 175, 28.9286}, {'x', 30, 70, 175, 28.9286}, {'M', 40, 80, 180, 22.6296},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(calculator::bodyFatPercentage(row.sex, row.age, row.weight, row.height),
                    row.expected, 1e-4)
            << row.sex << ' ' << row.age << ' ' << row.weight << ' ' << row.height;
    }
}

// The tolerance of 1e-9 requires the unrounded percentage: 18.12857...% of 70 is 12.69, while the
// rounded 18.1286 would be off by about 2e-5. The lean mass is the rest of the weight.
TEST(BodyMassesKg, FatIsThePercentageOfTheWeight) {
    const auto male = calculator::bodyMassesKg('M', 30, 70, 175);
    ASSERT_TRUE(male.ok());
    EXPECT_NEAR(male.value->fatKg, 12.69, 1e-9);
    EXPECT_NEAR(male.value->leanKg, 57.31, 1e-9);
    const auto female = calculator::bodyMassesKg('F', 30, 70, 175);
    ASSERT_TRUE(female.ok());
    EXPECT_NEAR(female.value->fatKg, 20.25, 1e-9);
    EXPECT_NEAR(female.value->leanKg, 49.75, 1e-9);
}

// A nan fails every ordered comparison, so a check for "0 or less" alone would let it through; it
// must be refused as not positive. The weight 1e308 is finite and positive, but at 1 cm the index
// is 1e308 / 0.0001, which overflows a double.
TEST(BodyMassesKg, RefusesWhatCannotGiveAFiniteMass) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double weight;
        double height;
        Reason reason;
    };
    const Row rows[] = {
        {0, 175, Reason::notPositive},     {-70, 175, Reason::notPositive},
        {70, 0, Reason::notPositive},      {70, -175, Reason::notPositive},
        {nan, 175, Reason::notPositive},   {70, nan, Reason::notPositive},
        {1e308, 1, Reason::massNotFinite},
    };
    for (const Row& row : rows) {
        const auto masses = calculator::bodyMassesKg('M', 30, row.weight, row.height);
        ASSERT_FALSE(masses.ok()) << row.weight << ' ' << row.height;
        EXPECT_EQ(masses.reason, row.reason) << row.weight << ' ' << row.height;
    }
}

}  // namespace
