// Unit tests of the equation commands' computing: the solutions of the first-degree equation,
// the two-by-two system and the quadratic, or the reason there are none, and the line the
// quadratic solver prints under its documented contract.
#include "equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using equation::Reason;
using Result = outcome::Result<equation::Solution, Reason>;

const char* nameOf(Reason reason) {
    switch (reason) {
        case Reason::notInForm: return "notInForm";
        case Reason::coefficientTooLarge: return "coefficientTooLarge";
        case Reason::invalidOperator: return "invalidOperator";
        case Reason::indeterminate: return "indeterminate";
        case Reason::impossible: return "impossible";
        case Reason::noRealSolution: return "noRealSolution";
        case Reason::zeroDeterminant: return "zeroDeterminant";
        case Reason::beyondRange: return "beyondRange";
    }
    return "?";
}

// What a row expects: the solution as the commands show it, or the name of
// the reason there is none.
struct Expected {
    Expected(const char* solution) : text(solution) {}
    Expected(Reason reason) : text(nameOf(reason)) {}
    std::string text;
};

// A solution in the stream's default format, as "1" shows it, or its reason.
std::string shown(const Result& result) {
    if (!result) {
        return nameOf(result.reason);
    }
    std::ostringstream out;
    out << "x = " << result.value->x << " y = " << result.value->y;
    return out.str();
}

struct LinearRow {
    const char* line;
    Expected answer;
};

void expectLinearAnswers(const std::vector<LinearRow>& rows) {
    for (const LinearRow& row : rows) {
        EXPECT_EQ(shown(equation::linearEquationSolution(row.line)), row.answer.text)
            << '"' << row.line << '"';
    }
}

TEST(LinearEquation, ParticularSolutionWithYOneHalf) {
    expectLinearAnswers({
        {"2x+3y=6", "x = 2.25 y = 0.5"},
        {"3x + 2y = 6", "x = 1.66667 y = 0.5"},
        {"2x - 3y = 6", "x = 3.75 y = 0.5"},
        // A signed b: 2x + (-3)y = 6 and 2x - (-3)y = 6.
        {"2x+-3y=6", "x = 3.75 y = 0.5"},
        {"2x--3y=6", "x = 2.25 y = 0.5"},
        {"  -4x+2y=-3 \t", "x = 1 y = 0.5"},
        {"-2147483648x+1y=0", "x = 2.32831e-10 y = 0.5"},
    });
}

// y is shown as chosen, not computed back in single precision (which gave
// 0.500488 and 0); x is (c - b / 2) / a in double.
TEST(LinearEquation, YIsShownAsChosenAndXInDouble) {
    expectLinearAnswers({
        {"329x+2y=12768", "x = 38.8055 y = 0.5"},
        {"2x+3y=123456789", "x = 6.17284e+07 y = 0.5"},
        {"3x+2147483647y=2147483647", "x = 3.57914e+08 y = 0.5"},
        {"1x--2147483648y=-2147483648", "x = -3.22123e+09 y = 0.5"},
        {"7x+1y=1", "x = 0.0714286 y = 0.5"},
    });
    const auto solution = equation::linearEquationSolution("329x+2y=12768");
    ASSERT_TRUE(solution.ok());
    EXPECT_EQ(solution.value->x, 12767.0 / 329);
    EXPECT_EQ(solution.value->y, 0.5);
}

TEST(LinearEquation, ZeroCoefficientsNeverDivideByZero) {
    expectLinearAnswers({
        {"0x+0y=0", Reason::indeterminate},
        {"0x+0y=5", Reason::impossible},
        // Decided before the operator is looked at.
        {"0x*0y=0", Reason::indeterminate},
        {"5x+0y=10", "x = 2 y = 0.5"},
        {"5x-0y=10", "x = 2 y = 0.5"},
        {"2147483647x+0y=2147483647", "x = 1 y = 0.5"},
        {"0x+4y=6", "x = 0 y = 1.5"},
        {"0x-4y=6", "x = 0 y = -1.5"},
    });
}

TEST(LinearEquation, RejectsWhatIsNotTheWholeForm) {
    expectLinearAnswers({
        {"x+2y=6", Reason::notInForm},
        {"2x+y=6", Reason::notInForm},
        {"2 x+3y=6", Reason::notInForm},
        {"2x+3 y=6", Reason::notInForm},
        {"5x", Reason::notInForm},
        {"", Reason::notInForm},
        {"2x+3y=", Reason::notInForm},
        {"2X+3Y=6", Reason::notInForm},
        {"2x+3y6", Reason::notInForm},
        {"2x+- 3y=6", Reason::notInForm},
        // Trailing text would otherwise be dropped silently: 6.5 is not 6.
        {"2x+3y=6.5", Reason::notInForm},
        {"2x+3y=6 7", Reason::notInForm},
        {"2x*3y=6", Reason::invalidOperator},
        {"2x\xE8"
         "3y=6",
         Reason::invalidOperator},
    });
}

TEST(LinearEquation, CoefficientOutsideThirtyTwoBitsIsAnError) {
    expectLinearAnswers({
        {"2147483648x+1y=1", Reason::coefficientTooLarge},
        {"1x+1y=-2147483649", Reason::coefficientTooLarge},
        {"1x-99999999999999999999999999y=1", Reason::coefficientTooLarge},
        {"-2147483648x+2147483647y=-2147483648", "x = 1.5 y = 0.5"},
    });
}

struct SystemRow {
    std::string first;
    std::string second;
    Expected answer;
};

void expectSystemAnswers(const std::vector<SystemRow>& rows) {
    for (const SystemRow& row : rows) {
        EXPECT_EQ(shown(equation::linearSystemSolution(row.first, row.second)), row.answer.text)
            << row.first.substr(0, 40) << " / " << row.second.substr(0, 40);
    }
}

TEST(LinearSystem, CramerSolution) {
    expectSystemAnswers({
        {"2x+3y=8", "1x+2y=5", "x = 1 y = 2"},
        {"1x+1y=3", "1x-1y=1", "x = 2 y = 1"},
        {"1.5x-2y=0.5", "1x+1y=3", "x = 1.85714 y = 1.14286"},
        {"1e1x+0y=20", ".5x+2.5y=6", "x = 2 y = 2"},
    });
}

TEST(LinearSystem, AZeroBeforeXIsADecimalNotAHexadecimalPrefix) {
    expectSystemAnswers({
        {"0x+1y=2", "1x+0y=3", "x = 3 y = 2"},
        {"0X+1y=2", "1x+0y=3", Reason::notInForm},
        {"0x1x+1y=2", "1x+0y=3", Reason::notInForm},
    });
}

TEST(LinearSystem, MalformedSingularOrOutOfRangeSystemsGetAMessage) {
    expectSystemAnswers({
        {"1x+2y=3", "2x+4y=6", Reason::zeroDeterminant},
        {"0x+0y=0", "1x+1y=1", Reason::zeroDeterminant},
        {"x+y=3", "1x+1y=3", Reason::notInForm},
        {"1x+1y=3", "2x", Reason::notInForm},
        {"2x", "+", Reason::notInForm},
        {"1x+1y=3abc", "1x-1y=1", Reason::notInForm},
        {"infx+1y=3", "1x-1y=1", Reason::notInForm},
        {"1e400x+1y=3", "1x-1y=1", Reason::notInForm},
        {"1e-300x+0y=1e300", "0x+1y=1", Reason::beyondRange},
        {"1x+1y=1e308", "1x-1y=-1e308", Reason::beyondRange},
        // Scaled, c reaches beyond double on the way: the double method.
        {"1e-300x+1e-300y=1e300", "1x-1y=1", Reason::beyondRange},
    });
}

TEST(LinearSystem, OnlyPlusOrMinusBetweenTheTerms) {
    expectSystemAnswers({
        {"2x*3y=8", "1x+2y=5", Reason::invalidOperator},
        {"2x+3y=8", "1x/2y=5", Reason::invalidOperator},
        {"2x:3y=8", "1x", Reason::invalidOperator},
        {"2x", "1x*2y=5", Reason::notInForm},
        {"2x+-3y=8", "1x--2y=5", "x = 4.42857 y = 0.285714"},
    });
}

// The published hard cases of Cramer's rule: systems singular in their typed
// decimals, which double arithmetic makes nearly singular, and nearly
// singular systems, which it must not call singular; and solutions that an
// unscaled product would lose to an overflow or an underflow.
TEST(LinearSystem, SingularAndNearlySingularSystems) {
    expectSystemAnswers({
        {"0.1x+0.3y=1", "0.3x+0.9y=2", Reason::zeroDeterminant},
        {"0.1x+0.2y=1", "0.3x+0.6y=3", Reason::zeroDeterminant},
        {"1.1x+2.2y=1", "3.3x+6.6y=3", Reason::zeroDeterminant},
        {"0.7x-0.1y=0", "2.1x-0.3y=5", Reason::zeroDeterminant},
        {"1e-300x+1e-300y=1", "1e-300x+1e-300y=2", Reason::zeroDeterminant},
        {"1x+1y=2", "1x+1.000000000000001y=2.000000000000001", "x = 1 y = 1"},
        {"1x+1y=2", "1x+1.00000000001y=2.00000000001", "x = 1 y = 1"},
        {"0.1x+0.3y=1", "0.3x+0.900000000000001y=2", "x = 3e+15 y = -1e+15"},
        {"1e200x+1e200y=1", "1e200x-1e200y=1", "x = 1e-200 y = 0"},
        {"1e-200x+0y=1e100", "0x+1e200y=1e-100", "x = 1e+300 y = 1e-300"},
        {"1e300x+1e-300y=1", "1x+1y=0", "x = 1e-300 y = -1e-300"},
        {"3e-320x+0y=6e-320", "0x+1y=1", "x = 2 y = 1"},
    });
}

TEST(LinearSystem, OnlyTheFirst255BytesOfAnEquationAreRead) {
    // Cut after 255 bytes the first equation ends in zeros, so c1 = 0; read
    // whole, c1 would be far beyond the range of double.
    const std::string longEquation =
        "1x+1y=" + std::string(249, '0') + "3" + std::string(10000, '7');
    expectSystemAnswers({
        {longEquation, "1x-1y=1", "x = 0.5 y = -0.5"},
        {"1x-1y=1", longEquation, "x = 0.5 y = -0.5"},
    });
}

// The roots as "2" shows them after its sentence ("x1 = ... e x2 = ...", or
// "x = ..." for the first degree), or the reason there are none.
std::string shownRoots(double a, double b, double c) {
    const outcome::Result<equation::Roots, Reason> roots = equation::quadraticRoots(a, b, c);
    if (!roots) {
        return nameOf(roots.reason);
    }
    std::ostringstream out;
    if (roots.value->x2) {
        out << "x1 = " << roots.value->x1 << " e x2 = " << *roots.value->x2;
    } else {
        out << "x = " << roots.value->x1;
    }
    return out.str();
}

struct QuadraticRow {
    double a, b, c;
    Expected roots;
};

void expectQuadraticRoots(const std::vector<QuadraticRow>& rows) {
    for (const QuadraticRow& row : rows) {
        EXPECT_EQ(shownRoots(row.a, row.b, row.c), row.roots.text)
            << row.a << ' ' << row.b << ' ' << row.c;
    }
}

TEST(QuadraticRoots, TwoSolutionsXOneWithTheRootAdded) {
    expectQuadraticRoots({
        {1, -3, 2, "x1 = 2 e x2 = 1"},
        {1, 2, 1, "x1 = -1 e x2 = -1"},
        {-1, 0, 4, "x1 = -2 e x2 = 2"},
        {2, 1, -1, "x1 = 0.5 e x2 = -1"},
        {1, 0, 1, Reason::noRealSolution},
    });
}

TEST(QuadraticRoots, WithAZeroSolvesTheFirstDegreeEquation) {
    expectQuadraticRoots({
        {0, 2, -4, "x = 2"},
        {0, -4, 2, "x = 0.5"},
        {0, 0, 0, Reason::indeterminate},
        {0, 0, 5, Reason::impossible},
    });
}

TEST(QuadraticRoots, SolutionsBeyondTheRangeOfDoubleAreRefused) {
    expectQuadraticRoots({
        {1e-300, 1e300, 1, Reason::beyondRange},
        {1e-300, 0, -1e300, "x1 = 1e+300 e x2 = -1e+300"},
        {1e-200, 1e200, 1, Reason::beyondRange},
        {0, 1e-300, 1e300, Reason::beyondRange},
    });
}

// With c = 0 the roots are 0 and -b / a, however far apart a and b are: b^2
// must not vanish beside a's scale into a double root of -b / 2a.
TEST(QuadraticRoots, AZeroConstantTermGivesZeroAndMinusBOverA) {
    expectQuadraticRoots({
        {1, -3, 0, "x1 = 3 e x2 = 0"},
        {1, 0, 0, "x1 = 0 e x2 = 0"},
        {1, 1e-200, 0, "x1 = 0 e x2 = -1e-200"},
        {1e300, -1, 0, "x1 = 1e-300 e x2 = 0"},
        {4e273, 11.96, 0, "x1 = 0 e x2 = -2.99e-273"},
        {-1e-300, 1e10, 0, Reason::beyondRange},
    });
}

// The published hard cases of the quadratic formula (the cancelling root of
// 1, -1e8, 1; Forsythe's and Kahan's examples; coefficients near the ends of
// double), to 17 digits of their true roots.
TEST(QuadraticRoots, HardCasesToTheirTrueRoots) {
    struct Row {
        double a, b, c;
        double x1, x2;
    };
    const Row rows[] = {
        {1, -100000000.0, 1, 99999999.99999999, 1.0000000000000001e-8},
        {2, -3000000.0, 5, 1499999.9999983333, 1.6666666666685185e-6},
        {1e+200, -3e+200, 2e+200, 2.0, 1.0},
        {6e+30, 5e+30, -4e+30, 0.50000000000000003, -1.3333333333333334},
        {1e-30, -1e+30, 1e+30, 9.9999999999999994e+59, 1.0},
        {94906265.625, -189812534.0, 94906268.375, 1.0000000289759584, 1.0},
        {1e+300, 0, -1e-300, 9.9999999999999999e-301, -9.9999999999999999e-301},
        {1e-300, 1, 1, -1.0, -9.9999999999999997e+299},
        {1, 1e+200, 1, -1.0e-200, -9.9999999999999997e+199},
        {3, -1e-200, -1e-300, 5.7735026918962577e-151, -5.7735026918962577e-151},
        {1, -2.0000000000000004, 1.0000000000000004, 1.0000000000000004, 1.0},
        {1e-200, 1e-200, -1e+200, 9.9999999999999999e+199, -9.9999999999999999e+199},
    };
    for (const Row& row : rows) {
        const auto roots = equation::quadraticRoots(row.a, row.b, row.c);
        ASSERT_TRUE(roots.ok() && roots.value->x2) << row.a << ' ' << row.b << ' ' << row.c;
        EXPECT_LE(std::fabs(roots.value->x1 - row.x1), 4e-16 * std::fabs(row.x1))
            << row.a << ' ' << row.b << ' ' << row.c << ": x1 = " << roots.value->x1;
        EXPECT_LE(std::fabs(*roots.value->x2 - row.x2), 4e-16 * std::fabs(row.x2))
            << row.a << ' ' << row.b << ' ' << row.c << ": x2 = " << *roots.value->x2;
    }
}

// A discriminant near 0 keeps its sign: b^2 and 4ac differ in bits that the
// rounded b^2 has lost.
TEST(QuadraticRoots, ADiscriminantNearZeroKeepsItsSign) {
    const double b = 1 + std::ldexp(1.0, -52);  // b^2 = 1 + 2^-51 + 2^-104
    const double c = 1 + std::ldexp(1.0, -51);  // 4ac = b^2 - 2^-104 with a = 1/4
    expectQuadraticRoots({
        {0.25, b, c, "x1 = -2 e x2 = -2"},
        {0.25, b, std::nextafter(c, 2.0), Reason::noRealSolution},
        {1, 2, 1, "x1 = -1 e x2 = -1"},
    });
    const auto roots = equation::quadraticRoots(0.25, b, c);
    ASSERT_TRUE(roots.ok());
    // True roots: -2b +- 2^-51 = -2 and -2 - 2^-50.
    EXPECT_EQ(roots.value->x1, -2.0);
    EXPECT_EQ(*roots.value->x2, -2 - std::ldexp(1.0, -50));
}

// Against exact integer arithmetic: integer coefficients whose discriminant is
// exact in 128 bits, the roots then in long double from it; each system is
// also scaled by powers of two, the equation by 2^m and the unknown by 2^k,
// which moves b^2 and 4ac beyond double while the roots stay within it.
TEST(QuadraticRoots, AgreeWithAnExactDiscriminantOnRandomCoefficients) {
    __extension__ using Wide = __int128;
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<std::int64_t> small(-1000, 1000);
    std::uniform_int_distribution<std::int64_t> large(-(std::int64_t{1} << 30),
                                                      std::int64_t{1} << 30);
    // The scaled coefficients stay within double: 2k + m within 950.
    std::uniform_int_distribution<int> scales(-550, 550);
    std::uniform_int_distribution<int> unknowns(-200, 200);
    int solved = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mostly a large b with small a and c: the cancelling root.
        const std::int64_t a = round % 2 ? small(random) : large(random);
        const std::int64_t b = large(random);
        const std::int64_t c = round % 3 ? small(random) : large(random);
        if (a == 0) {
            continue;
        }
        const Wide discriminant = static_cast<Wide>(b) * b - 4 * static_cast<Wide>(a) * c;
        const int m = scales(random);
        const int k = unknowns(random);
        // x = 2^k t: a 2^(2k+m) t^2 + b 2^(k+m) t + c 2^m, roots x / 2^k.
        const auto roots = equation::quadraticRoots(std::ldexp(static_cast<double>(a), 2 * k + m),
                                                    std::ldexp(static_cast<double>(b), k + m),
                                                    std::ldexp(static_cast<double>(c), m));
        if (discriminant < 0) {
            ASSERT_FALSE(roots.ok()) << a << ' ' << b << ' ' << c;
            ASSERT_EQ(roots.reason, Reason::noRealSolution);
            continue;
        }
        const long double root = std::sqrt(static_cast<long double>(discriminant));
        const long double q = -(static_cast<long double>(b) + (b < 0 ? -root : root)) / 2;
        long double x1 = 0;
        long double x2 = 0;
        if (q != 0) {
            x1 = b < 0 ? q / a : c / q;
            x2 = b < 0 ? c / q : q / a;
        }
        ASSERT_TRUE(roots.ok() && roots.value->x2) << a << ' ' << b << ' ' << c;
        const long double got1 = std::ldexp(static_cast<long double>(roots.value->x1), k);
        const long double got2 = std::ldexp(static_cast<long double>(*roots.value->x2), k);
        ASSERT_LE(std::fabs(got1 - x1), 1e-15L * std::fabs(x1))
            << a << ' ' << b << ' ' << c << " 2^" << m << " 2^" << k;
        ASSERT_LE(std::fabs(got2 - x2), 1e-15L * std::fabs(x2))
            << a << ' ' << b << ' ' << c << " 2^" << m << " 2^" << k;
        ++solved;
    }
    EXPECT_GT(solved, 10000);
}

// The double method against exact integer arithmetic: integer systems solved
// by Cramer's rule in 128 bits, scaled by powers of two per equation and per
// unknown, so that the products leave double; and systems singular in
// decimals of up to three places, all refused by both methods.
TEST(LinearSystem, TheDoubleMethodAgreesWithExactArithmeticOnRandomSystems) {
    __extension__ using Wide = __int128;
    std::mt19937_64 random(20270102);
    std::uniform_int_distribution<std::int64_t> coefficients(-1000000, 1000000);
    std::uniform_int_distribution<int> scales(-480, 480);
    for (int round = 0; round < 20000; ++round) {
        std::int64_t a[2], b[2], c[2];
        for (int i = 0; i < 2; ++i) {
            a[i] = coefficients(random);
            b[i] = coefficients(random);
            c[i] = coefficients(random);
        }
        const Wide determinant = static_cast<Wide>(a[0]) * b[1] - static_cast<Wide>(a[1]) * b[0];
        const int sx = scales(random);
        const int sy = scales(random);
        const int rows[2] = {scales(random), scales(random)};
        // a_i 2^(r_i - sx) X + b_i 2^(r_i - sy) Y = c_i 2^r_i, with X = 2^sx x.
        double scaled[2][3];
        for (int i = 0; i < 2; ++i) {
            scaled[i][0] = std::ldexp(static_cast<double>(a[i]), rows[i] - sx);
            scaled[i][1] = std::ldexp(static_cast<double>(b[i]), rows[i] - sy);
            scaled[i][2] = std::ldexp(static_cast<double>(c[i]), rows[i]);
        }
        const auto solution = equation::linearSystemInDouble(
            scaled[0][0], scaled[0][1], scaled[0][2], scaled[1][0], scaled[1][1], scaled[1][2]);
        const auto where = [&] {
            std::ostringstream out;
            out << a[0] << ' ' << b[0] << ' ' << c[0] << " / " << a[1] << ' ' << b[1] << ' ' << c[1]
                << " 2^" << sx << " 2^" << sy;
            return out.str();
        };
        if (determinant == 0) {
            ASSERT_FALSE(solution.ok()) << where();
            continue;
        }
        ASSERT_TRUE(solution.ok()) << where();
        const long double x = static_cast<long double>(static_cast<Wide>(b[1]) * c[0] -
                                                       static_cast<Wide>(b[0]) * c[1]) /
                              static_cast<long double>(determinant);
        const long double y = static_cast<long double>(static_cast<Wide>(a[0]) * c[1] -
                                                       static_cast<Wide>(a[1]) * c[0]) /
                              static_cast<long double>(determinant);
        ASSERT_LE(std::fabs(std::ldexp(static_cast<long double>(solution.value->x), -sx) - x),
                  1e-15L * std::fabs(x))
            << where();
        ASSERT_LE(std::fabs(std::ldexp(static_cast<long double>(solution.value->y), -sy) - y),
                  1e-15L * std::fabs(y))
            << where();
    }
    // Singular in decimals: the second equation is the first times a decimal
    // factor, each coefficient written with at most six places.
    std::uniform_int_distribution<std::int64_t> digits(-999, 999);
    const auto decimal = [](std::int64_t millionths) {
        std::ostringstream out;
        out << (millionths < 0 ? "-" : "") << std::llabs(millionths) / 1000000 << '.'
            << std::setw(6) << std::setfill('0') << std::llabs(millionths) % 1000000;
        return out.str();
    };
    for (int round = 0; round < 20000; ++round) {
        const std::int64_t a = digits(random);
        const std::int64_t b = digits(random);
        const std::int64_t factor = digits(random) * 1000 + (round % 2 ? 0 : 500);
        // a / 1000 and b / 1000, and those times factor / 1000.
        const std::string first[2] = {decimal(a * 1000), decimal(b * 1000)};
        const std::string second[2] = {decimal(a * factor), decimal(b * factor)};
        const std::string equations[2] = {first[0] + "x+" + first[1] + "y=1",
                                          second[0] + "x+" + second[1] + "y=3"};
        const auto exact = equation::linearSystemSolution(equations[0], equations[1]);
        ASSERT_FALSE(exact.ok()) << equations[0] << ' ' << equations[1];
        ASSERT_EQ(exact.reason, Reason::zeroDeterminant) << equations[0] << ' ' << equations[1];
        const auto inDouble = equation::linearSystemInDouble(
            std::strtod(first[0].c_str(), nullptr), std::strtod(first[1].c_str(), nullptr), 1,
            std::strtod(second[0].c_str(), nullptr), std::strtod(second[1].c_str(), nullptr), 3);
        ASSERT_FALSE(inDouble.ok()) << equations[0] << ' ' << equations[1];
        ASSERT_EQ(inDouble.reason, Reason::zeroDeterminant) << equations[0] << ' ' << equations[1];
    }
}

// The two methods agree where both apply: on systems typed with whole
// coefficients, the decimals are the doubles.
TEST(LinearSystem, TheExactMethodAgreesWithTheDoubleOneOnWholeCoefficients) {
    std::mt19937_64 random(20270103);
    std::uniform_int_distribution<std::int64_t> coefficients(-100000, 100000);
    for (int round = 0; round < 5000; ++round) {
        std::int64_t k[6];
        for (std::int64_t& value : k) {
            value = coefficients(random);
        }
        std::ostringstream first;
        std::ostringstream second;
        first << k[0] << "x+" << k[1] << "y=" << k[2];
        second << k[3] << "x+" << k[4] << "y=" << k[5];
        const auto exact = equation::linearSystemSolution(first.str(), second.str());
        const auto inDouble = equation::linearSystemInDouble(
            static_cast<double>(k[0]), static_cast<double>(k[1]), static_cast<double>(k[2]),
            static_cast<double>(k[3]), static_cast<double>(k[4]), static_cast<double>(k[5]));
        ASSERT_EQ(exact.ok(), inDouble.ok()) << first.str() << ' ' << second.str();
        if (exact.ok()) {
            ASSERT_LE(std::fabs(exact.value->x - inDouble.value->x),
                      1e-15 * std::fabs(exact.value->x));
            ASSERT_LE(std::fabs(exact.value->y - inDouble.value->y),
                      1e-15 * std::fabs(exact.value->y));
        }
    }
}

// The solver under its documented contract prints exactly one line: the
// solutions or the message, in the words of the "2" command.
TEST(SolveQuadratic, PrintsExactlyOneLine) {
    const std::string kSolutions = "Le soluzioni dell'equazione sono ";
    const struct {
        double a, b, c;
        std::string line;
    } rows[] = {
        {1, -3, 2, kSolutions + "x1 = 2 e x2 = 1"},
        {1, 0, 0, kSolutions + "x1 = 0 e x2 = 0"},
        {1, 0, 1, "L'equazione non ammette soluzioni reali."},
        {0, 2, -4, "L'equazione \xE8 di primo grado: x = 2"},
        {0, 0, 0, "L'equazione \xE8 indeterminata."},
        {0, 0, 5, "L'equazione non ha soluzioni."},
        {1e-300, 1e300, 1, "Errore: numeri troppo grandi o troppo piccoli per il calcolo."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(
            testsupport::runWithConsole([&] { equation::solveQuadratic(row.a, row.b, row.c); }),
            row.line + "\n")
            << row.a << ' ' << row.b << ' ' << row.c;
    }
}

// A solution shown as "-0" reads as a mistake: every equation command shows
// a zero solution as 0, whatever its sign bit.
TEST(Equations, NegativeZeroSolutionsShowAsZero) {
    // x = (1 - 1) / -1 and y = 0 / -4.
    expectLinearAnswers({
        {"-1x+2y=1", "x = 0 y = 0.5"},
        {"0x-4y=0", "x = 0 y = 0"},
    });
    expectSystemAnswers({{"-1x+1y=0", "1x+1y=0", "x = 0 y = 0"}});
    expectQuadraticRoots({
        {1, 0, 0, "x1 = 0 e x2 = 0"},
        {0, 2, 0, "x = 0"},
    });
}

}  // namespace
