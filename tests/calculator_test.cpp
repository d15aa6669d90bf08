// Unit tests of the calculator computations: powers and roots, division,
// angles in degrees, base conversion both ways and the body-composition
// estimate; a refusal is checked by its reason.
#include "calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

using calculator::Reason;

// The two ends of the 32-bit range. Many rows start from them, because negating kMin or adding 1
// to kMax gives a result that 32 bits cannot hold.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The switch has no default, so a compiler that warns of unhandled enumerators points here when
// Reason gains one. The "?" after it is reached just for a value outside the cases, and would show
// up in a failed comparison as a name that no row expects.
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
        case Reason::tangentUndefined: return "tangentUndefined";
        case Reason::powerTooLarge: return "powerTooLarge";
        case Reason::notADecimal: return "notADecimal";
    }
    return "?";
}

// A result as text, or the name of the reason there is none, so that a row
// of a table can expect either.
template <typename Value>
std::string shown(const outcome::Result<Value, Reason>& result) {
    // The absent value is handled first, because both dereferences below need one to be there.
    if (!result) {
        return nameOf(result.reason);
    }
    // The branch not taken is discarded when the template is instantiated. With a plain if,
    // std::to_string would also have to compile for a std::string, and toBase's results could not
    // be shown.
    if constexpr (std::is_same_v<Value, std::string>) {
        return *result.value;
    } else {
        return std::to_string(*result.value);
    }
}

// What a row expects: a value, or the reason there is none.
struct Expected {
    // The constructors are left implicit so that a row can write 5, "2147483648" or a Reason in
    // the same column. The 32-bit overload is needed beside the 64-bit one: a literal 0 would
    // otherwise convert equally well to a 64-bit number and to a null const char*, and the row
    // would be ambiguous.
    Expected(std::int64_t value) : text(std::to_string(value)) {}
    Expected(std::int32_t value) : text(std::to_string(value)) {}
    // The text is taken as it stands and compared with what std::to_string gives, so a number
    // written this way must have no plus sign and no leading zeros.
    Expected(const char* value) : text(value) {}
    Expected(Reason reason) : text(nameOf(reason)) {}
    std::string text;
};

TEST(WholeDivision, TruncatesTowardZeroAndNeverWraps) {
    struct Row {
        std::int32_t a;
        std::int32_t b;
        // Both results are 64 bits wide because kMin / -1 is 2147483648, one more than kMax. The
        // remainder takes the sign of the dividend, so that quotient * b + remainder gives a back:
        // for -7 / 2 that is -3 * 2 + -1 = -7.
        std::int64_t quotient;
        std::int64_t remainder;
    };
    const Row rows[] = {
        {7, 2, 3, 1},       {-7, 2, -3, -1},      {7, -2, -3, 1},
        {-7, -2, 3, -1},    {0, 5, 0, 0},         {kMin, -1, std::int64_t{kMax} + 1, 0},
        {kMin, 1, kMin, 0}, {kMax, -1, -kMax, 0},
    };
    for (const Row& row : rows) {
        const auto division = calculator::wholeDivision(row.a, row.b);
        // ASSERT ends the test here on a refusal. An EXPECT would go on to the lines below, which
        // read through a value that is not there.
        ASSERT_TRUE(division.ok()) << row.a << " / " << row.b;
        EXPECT_EQ(division.value->quotient, row.quotient) << row.a << " / " << row.b;
        EXPECT_EQ(division.value->remainder, row.remainder) << row.a << " % " << row.b;
    }
    // The dividend makes no difference to the refusal: 0 / 0 is refused for the same reason as 5 /
    // 0.
    for (const std::int32_t a : {5, 0, kMin}) {
        const auto division = calculator::wholeDivision(a, 0);
        ASSERT_FALSE(division.ok()) << a << " / 0";
        EXPECT_EQ(division.reason, Reason::divisionByZero);
    }
}

// The results are true values in 64 bits, which is wide enough for these operations on 32-bit
// operands: the largest product in magnitude is kMin * kMin = 2^62 = 4611686018427387904. The '%'
// rows count as an unknown operator, so 5 % 2 is expected to give 0 and not 1.
TEST(SimpleOperation, TrueValuesAZeroDivisorIsRefusedAnUnknownOperatorGivesZero) {
    struct Row {
        std::int32_t a;
        char op;
        std::int32_t b;
        Expected expected;
    };
    const Row rows[] = {
        {2, '+', 3, 5},
        {kMax, '+', 1, "2147483648"},
        {kMin, '-', 1, "-2147483649"},
        {kMin, '+', kMin, "-4294967296"},
        {65536, '*', 65536, "4294967296"},
        {kMin, '*', kMin, "4611686018427387904"},
        {kMin, '*', kMax, "-4611686016279904256"},
        {-7, '/', 2, -3},
        {kMin, '/', -1, "2147483648"},
        {5, '/', 0, Reason::divisionByZero},
        {0, '/', 0, Reason::divisionByZero},
        {5, '%', 2, 0},
        {5, 'x', 2, 0},
    };
    for (const Row& row : rows) {
        // Value and refusal are compared as text, so one check serves both kinds of row, and a
        // refusal where a number is expected fails with the name of its reason.
        EXPECT_EQ(shown(calculator::simpleOperation(row.a, row.op, row.b)), row.expected.text)
            << row.a << ' ' << row.op << ' ' << row.b;
    }
}

// A power as "p" prints it: the whole number, the double in the stream's
// format, or the reason there is none.
std::string shownPower(std::int32_t base, std::int32_t exponent) {
    const auto power = calculator::power(base, exponent);
    if (!power) {
        return nameOf(power.reason);
    }
    // The whole number is preferred when there is one, because the stream below keeps six
    // significant digits: 2^31 would come out as 2.14748e+09 instead of 2147483648.
    if (power.value->whole) {
        return std::to_string(*power.value->whole);
    }
    std::ostringstream out;
    out << power.value->value;
    return out.str();
}

// The expected text also fixes which form the result takes. (-2)^63 is the lowest 64-bit number
// and stays whole, while 2^63 is one too large and becomes a double. A finite power beyond double
// is refused (10^309), but the infinity of 0^-1 is passed on, and a power too small for double
// becomes 0: 2^-1074 is the smallest positive double and 2^-1075 prints as 0.
TEST(Power, TrueWholeNumbersAndPowForTheRest) {
    struct Row {
        std::int32_t base;
        std::int32_t exponent;
        const char* shown;
    };
    const Row rows[] = {
        {2, 10, "1024"},
        {2, 31, "2147483648"},
        {2, 32, "4294967296"},
        {-2, 63, "-9223372036854775808"},
        {2, 63, "9.22337e+18"},  // 2^63 is one beyond 64 bits
        {3, 39, "4052555153018976267"},
        {3, 40, "1.21577e+19"},
        {10, 18, "1000000000000000000"},
        {10, 19, "1e+19"},
        {kMin, 2, "4611686018427387904"},
        {kMax, 2, "4611686014132420609"},
        {kMin, 3, "-9.90352e+27"},
        {3, 1, "3"},
        {5, 0, "1"},
        {0, 0, "1"},
        {-1, kMax, "-1"},
        {1, kMax, "1"},
        {0, kMax, "0"},
        {-2, 3, "-8"},
        {10, 308, "1e+308"},
        {10, 309, "powerTooLarge"},
        {2, kMax, "powerTooLarge"},
        {-2, kMax, "powerTooLarge"},
        // Negative exponents through pow itself: 1 / 2^1074 would be 1 / inf.
        {5, -2, "0.04"},
        {2, -1, "0.5"},
        {-2, -3, "-0.125"},
        {2, -1074, "4.94066e-324"},
        {2, -1075, "0"},
        {10, -308, "1e-308"},
        {0, -1, "inf"},
        {2, kMin, "0"},
        {-1, kMin, "1"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shownPower(row.base, row.exponent), row.shown) << row.base << "^" << row.exponent;
    }
}

// The checked squaring against the repeated product in 128 bits, stopped
// where it leaves 64 bits; beyond, the power is pow's.
TEST(Power, SquaringAgreesWithTheRepeatedProductOnRandomInputs) {
    // __int128 is an extension of the compiler, and __extension__ keeps pedantic warnings quiet
    // about it.
    __extension__ using Wide = __int128;
    // The seed is fixed, so repeated runs with the same standard library meet the same inputs and
    // a failure can be reproduced.
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> exponents(0, 70);
    const std::int32_t bases[] = {2, 3, -3, 7, 10, -10, 255, 65535, 65536, -65537, kMax, kMin};
    for (int round = 0; round < 2000; ++round) {
        // One round in three takes a base from the list, where a few factors already leave 64
        // bits. The others take one from -1000 to 1000, since random() % 2001 lies between 0 and
        // 2000.
        const std::int32_t base = round % 3 == 0
                                      ? bases[random() % (sizeof bases / sizeof bases[0])]
                                      : static_cast<std::int32_t>(random() % 2001) - 1000;
        const std::int32_t exponent = exponents(random);
        Wide product = 1;
        bool fits = true;
        // The range is checked after each factor, so the product being multiplied is still within
        // 64 bits. Times a 32-bit base it stays within 2^94, which the 128 bits hold. Stopping at
        // the first overflow loses nothing: a base that gets there has a magnitude of at least 2,
        // so further factors could not bring the product back.
        for (std::int32_t i = 0; i < exponent && fits; ++i) {
            product *= base;
            fits = product >= std::numeric_limits<std::int64_t>::min() &&
                   product <= std::numeric_limits<std::int64_t>::max();
        }
        const auto power = calculator::power(base, exponent);
        // A power that fits must come back as a whole number. Falling back on the double would be
        // a failure even where its value is right.
        if (fits) {
            ASSERT_TRUE(power.ok() && power.value->whole) << base << "^" << exponent;
            EXPECT_EQ(*power.value->whole, static_cast<std::int64_t>(product))
                << base << "^" << exponent;
        } else if (power.ok()) {
            EXPECT_FALSE(power.value->whole) << base << "^" << exponent;
            // Equality to the last bit is meant, since the result has to be what pow gives for the
            // same two numbers. Powers beyond double, such as kMax^70 at about 2^2170, are refused
            // and skip this branch.
            EXPECT_EQ(power.value->value, std::pow(static_cast<double>(base), exponent))
                << base << "^" << exponent;
        }
    }
}

// The roots in double: narrowed to float they printed a wrong sixth digit for
// about one input in a hundred (the square root of 98 as 9.8995, of 9.89949;
// the cube root of 99 as 4.62606, of 4.62607).
TEST(NthRoot, PowOfTheReciprocalIndexInDouble) {
    struct Row {
        std::int32_t number;
        std::int32_t index;
        double expected;
    };
    const Row rows[] = {
        {27, 3, 3},
        {2, 2, 1.4142135623730951},
        {10, 3, 2.1544346900318837},
        {98, 2, 9.8994949366116653},
        {99, 3, 4.6260650091827418},
        {135, 2, 11.61895003862225},
        {217, 3, 6.0092450069173667},
        {258, 5, 3.0361550143783396},
        {kMax, 2, 46340.950001051984},
        {-8, 1, -8},
        {4, -2, 0.5},
    };
    for (const Row& row : rows) {
        // EXPECT_DOUBLE_EQ allows four units in the last place. The reciprocal of an index such as
        // 3 is itself rounded, so the root of a perfect cube need not come out as exactly 3.
        EXPECT_DOUBLE_EQ(calculator::nthRoot(row.number, row.index), row.expected)
            << row.number << " " << row.index;
    }
}

// pow gives nan for a negative base with a fractional exponent, so an odd index needs its own path
// that works on the magnitude and puts the sign back. For kMin and 31 the root is -2, as (-2)^31
// is -2147483648; a negative index gives the reciprocal, -27 and -3 becoming -1/3.
TEST(NthRoot, OddRootOfANegativeNumberIsReal) {
    struct Row {
        std::int32_t number;
        std::int32_t index;
        double expected;
    };
    const Row rows[] = {
        {-8, 3, -2.0},    {-27, -3, -1.0 / 3.0}, {-32, 5, -2.0},   {-1, 7, -1.0},
        {kMin, 31, -2.0}, {-8, 1, -8.0},         {-8, -1, -0.125},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(calculator::nthRoot(row.number, row.index), row.expected)
            << row.number << " " << row.index;
    }
    // An even index keeps nan; index 0 keeps pow's result for an infinite
    // exponent; a positive number is unchanged by the odd-index path.
    EXPECT_TRUE(std::isnan(calculator::nthRoot(-8, 2)));
    // The sign of the index does not matter to its parity: -4 is even, so the root of a negative
    // number stays nan here too.
    EXPECT_TRUE(std::isnan(calculator::nthRoot(-16, -4)));
    // The reciprocal of index 0 is infinite, and pow(-8, infinity) is plus infinity because the
    // base's magnitude is above 1. Two infinities compare equal, so EXPECT_EQ works where a
    // difference would be nan.
    EXPECT_EQ(calculator::nthRoot(-8, 0), std::pow(-8.0, INFINITY));
    EXPECT_DOUBLE_EQ(calculator::nthRoot(8, 3), 2.0);
}

// Within a few units in the last place of the true value, which the rows give
// to 17 digits.
void expectClose(double value, double truth, const std::string& what) {
    // The tolerance is relative to the true value, so a sine of about 1e-31 is checked as strictly
    // as one near 1, where a fixed tolerance would accept plain 0 for it. A true value of 0
    // demands exactly 0, and nan fails because its comparison is false.
    EXPECT_LE(std::fabs(value - truth), 1e-15 * std::fabs(truth)) << what << ": " << value;
}

// The reduction of a text the tests know to be a decimal.
calculator::ReducedAngle reduced(const std::string& text) {
    // ASSERT cannot be used here, as it returns without a value and this function has one to
    // return. The refusal is recorded by EXPECT, and a default angle goes back so that the caller
    // reads no absent value.
    const auto angle = calculator::reduceDegrees(text);
    EXPECT_TRUE(angle.ok()) << text;
    return angle.ok() ? *angle.value : calculator::ReducedAngle{};
}

// The quadrant and the residual, the double nearest the exact one: the
// decimal forms the stream reads, angles whose double is not the decimal
// (1e23, 179.9999999999), whole numbers and exponents far beyond 64 bits, the
// ties at 45 degrees, and residuals too small for a double.
TEST(ReduceDegrees, QuadrantAndNearestResidualFromTheDigits) {
    // The smallest positive double stands for a residual that is not 0 but too small to represent.
    // If "1e-400" were rounded to 0, an angle next to an axis could not be told from one on it.
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    struct Row {
        std::string text;
        int quadrant;
        double residual;
    };
    // The angle equals 90 * quadrant + residual, up to whole turns. For 135.25 the nearest
    // multiple is 180, giving quadrant 2 and residual -44.75. Ties go up in magnitude and are then
    // mirrored for the sign: 45 is 90 - 45, and -45 is 270 + 45. The quadrant is chosen from the
    // digits before the residual is rounded, so 44.99999999999999999999 stays in quadrant 0 though
    // its residual becomes 45. From 1000 on, powers of ten leave 280 modulo 360, hence quadrant 3
    // and residual 10 even for a huge exponent.
    const Row rows[] = {
        {"0", 0, 0},
        {"-0", 0, 0},
        {"000.000e-7", 0, 0},
        {"0e999999999999999999999", 0, 0},
        {"30", 0, 30},
        {"-3630", 0, -30},
        {"3630", 0, 30},
        {".5", 0, 0.5},
        {"+5.", 0, 5},
        {"1.5E3", 1, -30},
        {"1e20", 3, 10},
        {"1e23", 3, 10},
        {"1E+99999999999999999999", 3, 10},
        {"-1e20", 1, -10},
        {"45", 1, -45},
        {"-45", 3, 45},
        {"315", 0, -45},
        {"135.25", 2, -44.75},
        {"-135.25", 2, 44.75},
        {"225.75", 3, -44.25},
        {"44.99999999999999999999", 0, 45},
        {"0.1", 0, 0.1},
        {"179.9999999999", 2, -1e-10},
        {"89.9999999999", 1, -1e-10},
        {"90.000000000001", 1, 1e-12},
        {"-270.0000000000001", 1, -1e-13},
        {"359.99999999999999999999999", 0, -1e-23},
        {"90.000", 1, 0},
        {"9e1", 1, 0},
        {"-2.7e2", 1, 0},
        {"36e300", 0, 0},
        {"36000000000000000000000000000000090", 1, 0},
        {"12666373951979700", 2, 0},
        {"123456789012345678901234567890.123456789", 1, 0.123456789},
        {"0.000000000000000000000000000000000000001e39", 0, 1},
        {"1234.5e-2", 0, 12.345},
        {"1e-300", 0, 1e-300},
        {"-1e-320", 0, -1e-320},
        {"1e-400", 0, kTiny},
        {"-0.0000000000000000000000000000000000000000000000000001e-300", 0, -kTiny},
        {"1e-99999999999999999999999", 0, kTiny},
        {"90." + std::string(400, '0') + "1", 1, kTiny},
        {"-179." + std::string(400, '9'), 2, kTiny},
    };
    for (const Row& row : rows) {
        const calculator::ReducedAngle angle = reduced(row.text);
        EXPECT_EQ(angle.quadrant, row.quadrant) << row.text;
        EXPECT_EQ(angle.residual, row.residual) << row.text;
        // -0 compares equal to 0, so the check above would let it pass; the sign bit tells the two
        // apart.
        EXPECT_FALSE(std::signbit(angle.residual) && angle.residual == 0) << row.text << " is -0";
    }
    // The whole text has to be a decimal. Several of these would get through strtod, which takes
    // "inf", "nan", "0x10" and leading blanks, and reads "1x" as 1 by stopping at the first
    // character it cannot use.
    for (const char* text :
         {"",   "+",  "-",   ".",   "-.",   "e5",  ".e5", "1e",    "1e+", "1E-",   "1.2.3", "1x",
          " 1", "1 ", "inf", "nan", "0x10", "--1", "+-1", "1e5.5", "1,5", "1e2e3", "1e 2"}) {
        const auto angle = calculator::reduceDegrees(text);
        ASSERT_FALSE(angle.ok()) << '"' << text << '"';
        EXPECT_EQ(angle.reason, Reason::notADecimal) << '"' << text << '"';
    }
}

// These compare with ==, which a sine of radians in double would fail: the sine of pi / 6 comes
// out as 0.49999999999999994. The large rows are built on a multiple of 360, so 12666373951979550
// is that multiple plus 30 and must give 0.5 like 30 itself.
TEST(Trigonometry, ExactAnglesGiveExactValuesNeverMinusZero) {
    struct Row {
        const char* degrees;
        double value;
    };
    // 12666373951979520 is 360 * 2^45; 36e300 is a multiple of 360.
    const Row sines[] = {
        {"0", 0},
        {"30", 0.5},
        {"90", 1},
        {"150", 0.5},
        {"180", 0},
        {"210", -0.5},
        {"270", -1},
        {"330", -0.5},
        {"360", 0},
        {"-30", -0.5},
        {"-90", -1},
        {"-180", 0},
        {"-360", 0},
        {"-0", 0},
        {"3630", 0.5},
        {"-3630", -0.5},
        {"450", 1},
        {"12666373951979700", 0},
        {"36e300", 0},
        {"-36e300", 0},
        {"12666373951979550", 0.5},
        {"-12666373951979610", -1},
        {"30.00000000000000000001", 0.5},
        {"0.3e2", 0.5},
    };
    for (const Row& row : sines) {
        const double sine = calculator::sineOf(reduced(row.degrees));
        EXPECT_EQ(sine, row.value) << "sin " << row.degrees;
        // Negative angles and half turns are where a sine of 0 easily picks up a minus sign, which
        // would be printed as "-0".
        EXPECT_FALSE(std::signbit(sine) && sine == 0) << "sin " << row.degrees << " is -0";
    }
    // At odd multiples of 90 the cosine must be exactly 0. The cosine of the double nearest pi / 2
    // is about 6e-17, and tangentOf's refusal is expected at these same angles.
    const Row cosines[] = {
        {"0", 1},
        {"60", 0.5},
        {"90", 0},
        {"120", -0.5},
        {"180", -1},
        {"240", -0.5},
        {"270", 0},
        {"300", 0.5},
        {"-60", 0.5},
        {"-90", 0},
        {"420", 0.5},
        {"-270", 0},
        {"3690", 0},
        {"-0", 1},
        {"12666373951979580", 0.5},
        {"12666373951979610", 0},
        {"36e300", 1},
    };
    for (const Row& row : cosines) {
        const double cosine = calculator::cosineOf(reduced(row.degrees));
        EXPECT_EQ(cosine, row.value) << "cos " << row.degrees;
        EXPECT_FALSE(std::signbit(cosine) && cosine == 0) << "cos " << row.degrees << " is -0";
    }
}

TEST(Trigonometry, TangentOfMultiplesOf45AndUndefinedAtNinetyPlus180K) {
    struct Row {
        const char* degrees;
        double tangent;
    };
    const Row rows[] = {
        {"0", 0},    {"45", 1},   {"135", -1}, {"180", 0}, {"225", 1},
        {"-45", -1}, {"315", -1}, {"-180", 0}, {"405", 1}, {"4.5e1", 1},
    };
    for (const Row& row : rows) {
        const auto tangent = calculator::tangentOf(reduced(row.degrees));
        ASSERT_TRUE(tangent.ok()) << "tan " << row.degrees;
        EXPECT_EQ(*tangent.value, row.tangent) << "tan " << row.degrees;
        // At 180 degrees a plain quotient would be 0 / -1, which is -0, so the sign is checked for
        // the rows that expect 0.
        EXPECT_FALSE(std::signbit(*tangent.value) && row.tangent == 0) << "tan " << row.degrees;
    }
    // The same angles in several spellings: -0.27e3 is -270, and 3690 is ten turns plus 90. The
    // last one is too long for 64 bits, so it has to be reduced from its digits.
    for (const char* degrees :
         {"90", "270", "-90", "-270", "450", "3690", "12666373951979790", "9e1", "90.000",
          "-0.27e3", "36000000000000000000000000000000090"}) {
        const auto tangent = calculator::tangentOf(reduced(degrees));
        ASSERT_FALSE(tangent.ok()) << "tan " << degrees;
        EXPECT_EQ(tangent.reason, Reason::tangentUndefined);
    }
    // Off the axis by less than a double can hold, the tangent is beyond
    // double: infinite, with the sign of the true value, not undefined.
    const auto above = calculator::tangentOf(reduced("90." + std::string(400, '0') + "1"));
    ASSERT_TRUE(above.ok());
    // Just above 90 the sine is near 1 and the cosine is a tiny negative number, so the quotient
    // overflows to minus infinity. Just below 90, in the next case, the cosine is positive and so
    // is the infinity.
    EXPECT_EQ(*above.value, -INFINITY);
    const auto below = calculator::tangentOf(reduced("89." + std::string(400, '9')));
    ASSERT_TRUE(below.ok());
    EXPECT_EQ(*below.value, INFINITY);
}

// The angles of the published faults (single-precision radians printed
// -8.74228e-08 for sin 180 and -0.98473 for sin 1000000; a reduction of the
// double nearest the decimal printed 1.74511e-12 for sin 179.9999999999,
// 5.72948e+11 for tan 89.9999999999 and -1.73618e-14 for cos
// 90.000000000001) and others, against the true values of the angles typed.
TEST(Trigonometry, AnglesAsTypedAgainstTrueValues) {
    struct Row {
        const char* degrees;
        double sine;
        double cosine;
        double tangent;
    };
    // Some rows share their values because they are the same angle after whole turns: 1000000,
    // 1e20 and 1e23 leave 280 degrees. For 3.4e38 the digits 34 times that 280 make 9520, which
    // leaves 160.
    const Row rows[] = {
        {"179.9999999999", 1.7453292519943296e-12, -1.0, -1.7453292519943296e-12},
        {"89.9999999999", 1.0, 1.7453292519943296e-12, 5.7295779513082321e+11},
        {"90.000000000001", 1.0, -1.7453292519943296e-14, -5.7295779513082321e+13},
        {"1000000", -0.98480775301220806, 0.17364817766693035, -5.6712818196177095},
        {"1e20", -0.98480775301220806, 0.17364817766693035, -5.6712818196177095},
        {"1e23", -0.98480775301220806, 0.17364817766693035, -5.6712818196177095},
        {"3630", 0.5, 0.86602540378443865, 0.57735026918962576},
        {"-3630", -0.5, 0.86602540378443865, -0.57735026918962576},
        {"135", 0.70710678118654752, -0.70710678118654752, -1.0},
        {"60", 0.86602540378443865, 0.5, 1.7320508075688773},
        {"1e-300", 1.7453292519943296e-302, 1.0, 1.7453292519943296e-302},
        {"89.9999", 0.99999999999847691, 1.7453292519934435e-6, 5.7295779513024143e+5},
        {"0.1", 1.7453283658983088e-3, 0.9999984769132877, 1.7453310241888003e-3},
        {"359.9999999", -1.7453292519943296e-9, 1.0, -1.7453292519943296e-9},
        {"1000000000000000.5", -0.98325490756395458, 0.18223552549214746, -5.3955171743191374},
        {"12345.678", 0.9627955785690511, -0.27023077894252932, -3.5628642389911155},
        {"1.5E3", 0.86602540378443865, 0.5, 1.7320508075688773},
        {".5", 8.726535498373935e-3, 0.99996192306417129, 8.7268677907587893e-3},
        {"359.99999999999999999", -1.7453292519943296e-19, 1.0, -1.7453292519943296e-19},
        {"180.00000000000000000000000000001", -1.7453292519943296e-31, -1.0,
         1.7453292519943296e-31},
        {"123456789012345678901234567890.123456789", 0.99999767857570199, -2.1547257846441055e-3,
         -464.09510003653244},
        {"-270.0000000000001", 1.0, 1.7453292519943296e-15, 5.7295779513082321e+14},
        {"45.00000000000000000001", 0.70710678118654752, 0.70710678118654752, 1.0},
        {"225.5", -0.71325044915418158, -0.7009092642998509, 1.0176073929721253},
        {"3.4e38", 0.34202014332566873, -0.93969262078590838, -0.36397023426620236},
        {"90.00000000000000000001", 1.0, -1.7453292519943296e-22, -5.7295779513082321e+21},
    };
    for (const Row& row : rows) {
        const calculator::ReducedAngle angle = reduced(row.degrees);
        expectClose(calculator::sineOf(angle), row.sine, std::string("sin ") + row.degrees);
        expectClose(calculator::cosineOf(angle), row.cosine, std::string("cos ") + row.degrees);
        const auto tangent = calculator::tangentOf(angle);
        ASSERT_TRUE(tangent.ok()) << "tan " << row.degrees;
        expectClose(*tangent.value, row.tangent, std::string("tan ") + row.degrees);
    }
}

// The slow reference: a decimal of at most 17 digits, sign * digits *
// 10^shift, reduced by 360 in whole units of 10^-places (at most 16 places,
// so that a turn, 360 * 10^16, fits 64 bits), then to the nearest multiple
// of 90 by integer division, and the residual converted by strtod.
struct Reference {
    // The sign is kept apart from the magnitude: turn and unit describe the angle without it, and
    // the caller applies it through the symmetries of sine and cosine.
    bool negative = false;
    bool belowOne = false;  // places would exceed 16: the angle is below 1
    std::int64_t turn = 0;  // the magnitude modulo 360, in units
    std::int64_t unit = 1;  // 10^places
    // The quadrant and residual expected of reduceDegrees, with the sign already applied.
    calculator::ReducedAngle angle;
};

// For 135.25 the arguments are the digits 13525 and a shift of -2. The unit is 100, the turn 13525
// and a quarter 9000, so quarters is (13525 + 4500) / 9000 = 2, the rest is 13525 - 18000 = -4475,
// and the residual is read from "-4475e-2" as -44.75. With a minus sign the quadrant is still 2
// and the residual 44.75.
Reference referenceOf(bool negative, const std::string& digits, int shift) {
    Reference reference;
    reference.negative = negative;
    // The callers pass at most 17 digits, so the number is below 10^17 and fits 64 bits;
    // std::stoull would throw on one that does not.
    const std::uint64_t n = std::stoull(digits);
    // With at most 17 digits and at least 17 places the angle is below 1 degree, so no reduction
    // is needed and the residual is the angle itself. This case returns early because 360 * 10^17
    // would overflow the 64-bit units used below. Turn and unit keep their defaults, which is why
    // the caller must look at belowOne first.
    if (shift < -16) {
        reference.belowOne = true;
        double residual = std::strtod((digits + "e" + std::to_string(shift)).c_str(), nullptr);
        if (residual == 0 && n != 0) {
            residual = std::numeric_limits<double>::denorm_min();
        }
        reference.angle.residual = negative ? -residual : residual;
        return reference;
    }
    std::uint64_t turn = 0;
    if (shift >= 0) {
        // Taking the remainder before each multiplication by ten keeps the intermediate value at
        // 3590 or less, whereas n * 10^shift would soon leave 64 bits. For 1e20 the steps run 1,
        // 10, 100, 280 and then stay at 280.
        turn = n % 360;
        for (int i = 0; i < shift; ++i) {
            turn = turn * 10 % 360;
        }
    } else {
        for (int i = 0; i < -shift; ++i) {
            reference.unit *= 10;
        }
        const auto unit = static_cast<std::uint64_t>(reference.unit);
        // Whole degrees and fraction are reduced apart, which drops whole turns and keeps the
        // fraction exact. For 3630.5, n is 36305 and the unit 10: 3630 % 360 = 30 gives 300, plus
        // the fraction 5 makes 305 tenths.
        turn = n / unit % 360 * unit + n % unit;
    }
    reference.turn = static_cast<std::int64_t>(turn);
    const std::int64_t quarter = 90 * reference.unit;
    // Adding half a quarter before the integer division rounds to the nearest multiple, with ties
    // going up. The result can be 4, as for 315 degrees, and the % 4 below turns that into
    // quadrant 0 with a residual of -45.
    const std::int64_t quarters = (reference.turn + quarter / 2) / quarter;
    const std::int64_t rest = reference.turn - quarters * quarter;
    const int places = static_cast<int>(std::to_string(reference.unit).size()) - 1;
    // The rest can pass 2^53, so converting it to double and then dividing by the unit would round
    // twice. Reading it as a decimal text rounds once, giving the double nearest the exact
    // residual.
    const double residual =
        rest == 0
            ? 0.0
            : std::strtod((std::to_string(rest) + "e-" + std::to_string(places)).c_str(), nullptr);
    // A negative angle mirrors the quadrant, 1 becoming 3 and 3 becoming 1. The outer % 4 is for
    // quadrant 0, where 4 - 0 would give 4.
    reference.angle.quadrant = static_cast<int>(negative ? (4 - quarters % 4) % 4 : quarters % 4);
    reference.angle.residual = negative && rest != 0 ? -residual : residual;
    return reference;
}

// The L suffix matters: without it the literal would first be rounded to double, and the reference
// would be no more precise than the values it judges.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// The sine of units / unit degrees, units from -270 to 360 degrees' worth,
// in long double after an exact reduction to within 90 degrees of 0 by the
// sine's symmetry.
long double referenceSine(std::int64_t units, std::int64_t unit) {
    // The first step brings the angle into -180 to 180 by a whole turn, the second folds it to
    // within 90 of 0, since the sine of x is that of 180 - x. So 210 becomes -150 and then -30.
    // The folding is done in integers, so multiples of 180 end at exactly 0 units and a sine of
    // exactly 0, which the caller relies on to recognise the tangent's poles.
    if (units >= 180 * unit) {
        units -= 360 * unit;
    } else if (units < -180 * unit) {
        units += 360 * unit;
    }
    if (units > 90 * unit) {
        units = 180 * unit - units;
    } else if (units < -90 * unit) {
        units = -180 * unit - units;
    }
    return std::sin(static_cast<long double>(units) / static_cast<long double>(unit) * kPi / 180);
}

// Random decimals in the forms the stream reads: digits with the point
// anywhere or nowhere, an exponent or none, a sign or none; and angles a hair
// from a multiple of 90, where the zeros and the poles lie. The reduction is
// the reference's to the last bit, and the values within a few units in the
// last place of the reference's long double ones.
TEST(Trigonometry, AgreesWithAnExactReferenceOnRandomDecimals) {
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> count(1, 17);
    std::uniform_int_distribution<int> exponent(-25, 25);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> quarterTurns(0, 40);
    std::uniform_int_distribution<int> zeros(4, 11);
    const char* const signs[] = {"", "+", "-"};
    for (int round = 0; round < 20000; ++round) {
        const char* const sign = signs[round % 3];
        std::string digits;
        int afterPoint = 0;
        std::string text = sign;
        // One round in four takes an angle close to an axis. As the sign follows round % 3, the
        // two cycles combine and these angles come with each of the three signs.
        if (round % 4 == 3) {
            // 90k or 90k - 1, then .000... or .999... and a few digits.
            const int whole = 90 * quarterTurns(random) - coin(random);
            // Zeros after a multiple of 90 put the angle just above it; nines after one less, as
            // in 89.9999, put it just below.
            std::string fraction(static_cast<std::size_t>(zeros(random)),
                                 whole % 90 == 0 ? '0' : '9');
            // This digit is 1 to 9, so a fraction that starts with zeros cannot be 0 as a whole
            // and the angle does not land on the multiple itself.
            fraction += static_cast<char>('1' + digit(random) % 9);
            fraction += static_cast<char>('0' + digit(random));
            digits = std::to_string(std::abs(whole)) + fraction;
            afterPoint = static_cast<int>(fraction.size());
            text += std::to_string(std::abs(whole)) + "." + fraction;
        } else {
            const int length = count(random);
            for (int i = 0; i < length; ++i) {
                digits += static_cast<char>('0' + digit(random));
            }
            // The point may stand before the first digit or after the last, which gives forms such
            // as ".123" and "123.". Without decimals the point is written or left out by chance.
            afterPoint = std::uniform_int_distribution<int>(0, length)(random);
            const auto split = static_cast<std::size_t>(length - afterPoint);
            text += digits.substr(0, split);
            if (afterPoint > 0 || coin(random) == 1) {
                text += "." + digits.substr(split);
            }
        }
        int written = 0;
        // Angles near an axis get no exponent, as moving the point would carry them away from it.
        if (round % 4 != 3 && coin(random) == 1) {
            written = exponent(random);
            text += (coin(random) == 1 ? "e" : "E");
            // std::to_string writes a minus sign itself, so a plus sign is added just to exponents
            // of 0 or more.
            text += (written >= 0 && coin(random) == 1 ? "+" : "") + std::to_string(written);
        }
        // The digits are passed without their point, so the decimals are taken off the exponent:
        // "12.5e3" is 125 with a shift of 3 - 1 = 2.
        const Reference reference = referenceOf(*sign == '-', digits, written - afterPoint);
        const calculator::ReducedAngle angle = reduced(text);
        // Quadrant and residual are compared exactly. ASSERT stops at the first angle that
        // differs, so one fault does not print thousands of messages.
        ASSERT_EQ(angle.quadrant, reference.angle.quadrant) << text;
        ASSERT_EQ(angle.residual, reference.angle.residual) << std::setprecision(17) << text;
        ASSERT_FALSE(std::signbit(angle.residual) && angle.residual == 0) << text;

        long double sine = 0;
        long double cosine = 0;
        // Below one degree the reference has no turn or unit to offer, and the typed text is
        // converted straight to long double.
        if (reference.belowOne) {
            const long double radians = std::strtold(text.c_str(), nullptr) * kPi / 180;
            sine = std::sin(radians);
            cosine = std::cos(radians);
        } else {
            // The sine is odd, so the sign is applied to the result. The cosine is even and takes
            // the magnitude alone, as the sine of 90 degrees minus the angle; that subtraction is
            // in whole units, so 90 and 270 give a cosine of exactly 0.
            sine = referenceSine(reference.turn, reference.unit);
            sine = reference.negative ? -sine : sine;
            cosine = referenceSine(90 * reference.unit - reference.turn, reference.unit);
        }
        const double tolerance = 1e-15;
        ASSERT_LE(std::fabs(calculator::sineOf(angle) - sine), tolerance * std::fabs(sine))
            << "sin " << text;
        ASSERT_LE(std::fabs(calculator::cosineOf(angle) - cosine), tolerance * std::fabs(cosine))
            << "cos " << text;
        const auto tangent = calculator::tangentOf(angle);
        // An exact 0 marks a pole. The tangent must be refused there, and the division below must
        // be skipped.
        if (cosine == 0) {
            ASSERT_FALSE(tangent.ok()) << "tan " << text;
            continue;
        }
        ASSERT_TRUE(tangent.ok()) << "tan " << text;
        const long double truth = sine / cosine;
        // The tolerance is doubled because the relative errors of sine and cosine can add up in
        // their quotient.
        ASSERT_LE(std::fabs(*tangent.value - truth), 2 * tolerance * std::fabs(truth))
            << "tan " << text;
    }
}

// The count is passed apart from the values, so a test can divide by a number that is not their
// count, such as 2.5, or give no values at all. The values all go into the sum before meanOf is
// asked once for the result.
double meanOfValues(std::initializer_list<double> values, double count) {
    calculator::ExactSum sum;
    for (const double value : values) {
        calculator::addToSum(sum, value);
    }
    return calculator::meanOf(sum, count);
}

// The published faults of a naive sum: an overflow of values within range,
// and the cancellations that lose the small terms (Neumaier's 1, 1e100, 1,
// -1e100 among them).
TEST(ExactSum, MeansThatNeitherOverflowNorCancel) {
    const double kLargest = std::numeric_limits<double>::max();
    const double kTiniest = std::numeric_limits<double>::denorm_min();
    struct Row {
        // The braces of the table initialise this member directly, which makes the array behind it
        // live as long as the row. A list copied in from a temporary would be left pointing at an
        // array that is gone.
        std::initializer_list<double> values;
        double count;
        double mean;
    };
    // Added plainly from left to right, 1, 1e100, 1, -1e100 gives 0, since 1e100 swallows both
    // ones; the exact sum is 2 and the mean 0.5. Two values of 1e308 overflow when added, though
    // their mean of 1e308 is well within range.
    const Row rows[] = {
        {{1e308, 1e308}, 2, 1e308},
        {{-1e308, -1e308}, 2, -1e308},
        {{kLargest, kLargest, kLargest}, 3, kLargest},
        {{kLargest, kLargest, -kLargest}, 3, kLargest / 3},
        {{1e16, 1, -1e16}, 3, 1.0 / 3},
        {{1, 1e100, 1, -1e100}, 4, 0.5},
        {{1e308, 1e308, -1e308, -1e308, 1e-300}, 5, 2e-301},
        {{kTiniest, -kTiniest, 1}, 3, 1.0 / 3},
        {{kTiniest, kTiniest}, 2, kTiniest},
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 10, 0.1},
        {{1, 4}, 2.5, 2},
        {{1, 2, 2}, 3, 5.0 / 3},
        {{3}, 1, 3},
        {{1, -1}, 2, 0},
    };
    for (const Row& row : rows) {
        // The message reads the first value, so a row needs at least one; the empty lists are
        // checked after the loop.
        EXPECT_EQ(meanOfValues(row.values, row.count), row.mean)
            << *row.values.begin() << " ... over " << row.count;
    }
    // No value read: 0 / count, as the plain division gives.
    EXPECT_TRUE(std::isnan(meanOfValues({}, 0)));
    // 0 / -3 is -0. As that compares equal to 0, the sign needs a check of its own beside the one
    // of the value.
    EXPECT_TRUE(std::signbit(meanOfValues({}, -3)));
    EXPECT_EQ(meanOfValues({}, -3), 0.0);
    EXPECT_TRUE(std::isnan(meanOfValues({INFINITY, -INFINITY}, 2)));
}

// Against an exact sum in 128-bit integers, on values m 2^e whose sum fits
// there: the mean is the exact one rounded, and scaling every value by a
// power of two, so that the plain sum would overflow, scales the mean alike.
TEST(ExactSum, AgreesWithAnIntegerSumOnRandomValues) {
    __extension__ using Wide = __int128;
    std::mt19937_64 random(20270102);
    // The bounds keep the 128-bit sum from overflowing. In units of 2^-20 a value is at most 2^40
    // * 2^75 = 2^115, and 50 of them stay below 2^121. A mantissa of this size is also exact in a
    // double.
    std::uniform_int_distribution<std::int64_t> mantissas(-(std::int64_t{1} << 40),
                                                          std::int64_t{1} << 40);
    std::uniform_int_distribution<int> exponents(-20, 55);
    std::uniform_int_distribution<int> counts(1, 50);
    for (int round = 0; round < 5000; ++round) {
        calculator::ExactSum sum;
        calculator::ExactSum scaledUp;
        calculator::ExactSum scaledDown;
        Wide exact = 0;  // in units of 2^-20
        const int count = counts(random);
        for (int i = 0; i < count; ++i) {
            const std::int64_t mantissa = mantissas(random);
            const int exponent = exponents(random);
            const double value = std::ldexp(static_cast<double>(mantissa), exponent);
            calculator::addToSum(sum, value);
            // A value is at most 2^95, so scaled by 2^928 it reaches 2^1023 at most: still a
            // finite double, while a sum of several may not be. Scaling down by 2^900 leaves the
            // smallest non-zero value at 2^-920, above the subnormal range, so neither scaling
            // loses a bit.
            calculator::addToSum(scaledUp, std::ldexp(value, 928));
            calculator::addToSum(scaledDown, std::ldexp(value, -900));
            // The shift lies between 0 and 75, since the exponent is at least -20. It has to be
            // done on the wide type, as an int or a 64-bit number would overflow.
            exact += static_cast<Wide>(mantissa) * (static_cast<Wide>(1) << (exponent + 20));
        }
        const long double truth = std::ldexp(static_cast<long double>(exact), -20) / count;
        const double mean = calculator::meanOf(sum, count);
        // Rounding once to double costs about 1.1e-16 of the value at most; the bound leaves a
        // little room for the rounding of the reference itself.
        ASSERT_LE(std::fabs(mean - truth), 3e-16L * std::fabs(truth)) << "round " << round;
        // Exact equality holds because a power of two changes just the exponent of the mean, not
        // its digits.
        ASSERT_EQ(calculator::meanOf(scaledUp, count), std::ldexp(mean, 928)) << "round " << round;
        ASSERT_EQ(calculator::meanOf(scaledDown, count), std::ldexp(mean, -900))
            << "round " << round;
    }
}

// A negative number is a minus sign before the digits of its magnitude. kMin is the hard case, as
// its magnitude 2147483648 does not fit 32 bits, and 0 must give "0" and not an empty string.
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

TEST(ToBase, RefusesBasesWithoutDecimalDigits) {
    // The usable bases run from 2 to 10; 1 and 11 are the nearest ones outside on either side.
    for (const std::int32_t base : {kMin, -2, 0, 1, 11, 16}) {
        const auto digits = calculator::toBase(255, base);
        ASSERT_FALSE(digits.ok()) << "base " << base;
        EXPECT_EQ(digits.reason, Reason::unusableBase) << "base " << base;
    }
}

// Unlike toBase, this direction takes bases above 10, as long as the digits are 0 to 9: "10" in
// base 16 is 16. Leading zeros add nothing to the value, so a long string of them is no overflow.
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

// The rows also fix the order of the checks. An empty string is reported before a bad base ("" in
// base 1), and a bad base before its digits ("1" in base 1 is not reported as a digit too large).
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

TEST(FromBase, UndoesToBase) {
    // Both results are read without a check, so the inputs must be ones that neither function
    // refuses: bases from 2 to 10 and no negative numbers, whose minus sign fromBase rejects.
    for (const std::int32_t base : {2, 3, 7, 10}) {
        for (const std::int32_t number : {0, 1, 9, 10, 1000, 65535, kMax}) {
            EXPECT_EQ(*calculator::fromBase(*calculator::toBase(number, base).value, base).value,
                      number)
                << number << " in base " << base;
        }
    }
}

// The index is the weight over the squared height in metres: 70 / 1.75^2 = 22.857. The percentage
// is 1.2 * 22.857 + 0.23 * 30 - 10.8 - 5.4 = 18.1286 for 'M' or 'm'. Other letters, 'x' included,
// go without the 10.8 and give 28.9286.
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

// 18.12857 % of 70 kg is 12.69 kg of fat, and the lean mass is the remaining 57.31 kg.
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

// F, 0, 4.5 kg, 100 cm is 1.2 x 4.5 - 5.4, exactly 0 % in decimals, which
// double arithmetic made -3.9968e-17 kg; F, 20, 84, 100 is exactly 100 %.
TEST(BodyMassesKg, ATermSumThatCancelsIsZero) {
    struct Row {
        char sex;
        std::int32_t age;
        double weight;
        double height;
        double fat;
        double lean;
    };
    // The terms cancel in decimals: for the man of 9 years, 47.1 kg and 200 cm they are 1.2 *
    // 11.775 + 0.23 * 9 - 16.2 = 14.13 + 2.07 - 16.2 = 0.
    const Row rows[] = {
        {'F', 0, 4.5, 100, 0, 4.5},
        {'M', 9, 47.1, 200, 0, 47.1},
        {'M', 65, 1.5, 120, 0, 1.5},
        {'F', 20, 84, 100, 84, 0},
    };
    for (const Row& row : rows) {
        const auto masses = calculator::bodyMassesKg(row.sex, row.age, row.weight, row.height);
        ASSERT_TRUE(masses.ok());
        // A mass that cancels is exactly 0; the other is the rest, as rounded.
        EXPECT_NEAR(masses.value->fatKg, row.fat, 1e-13 * row.weight)
            << row.sex << ' ' << row.age << ' ' << row.weight;
        // The tolerance above would accept a tiny remainder, even a negative one. Where the row
        // says 0, the mass has to be 0 itself.
        EXPECT_FALSE(row.fat == 0 && masses.value->fatKg != 0);
        EXPECT_NEAR(masses.value->leanKg, row.lean, 1e-13 * row.weight)
            << row.sex << ' ' << row.age << ' ' << row.weight;
        EXPECT_FALSE(row.lean == 0 && masses.value->leanKg != 0);
    }
    EXPECT_EQ(calculator::bodyFatPercentage('F', 0, 4.5, 100), 0.0);
}

// The nan rows matter because a comparison with nan is false, so a test for weight <= 0 would let
// it through. In the last row both inputs are positive and finite, but 1e308 kg over the square of
// 0.01 m is beyond double.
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
