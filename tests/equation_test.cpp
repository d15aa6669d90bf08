// Unit tests of the equation commands' computing: the solutions of the first-degree equation,
// the two-by-two system and the quadratic, or the reason there are none, and the line the
// quadratic solver prints under its documented contract.
#include "equation.h"

#include <gtest/gtest.h>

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
        // Any operator other than "-" keeps b as typed.
        {"1x*1y=3", "1x-1y=1", "x = 2 y = 1"},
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
        {"1e200x+1e200y=1", "1e200x-1e200y=1", Reason::beyondRange},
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
        {1, 1e200, 1, Reason::beyondRange},
        {1e200, 1e200, 1e200, Reason::beyondRange},
        {0, 1e-300, 1e300, Reason::beyondRange},
    });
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
        {1, 1e200, 1, "Errore: numeri troppo grandi o troppo piccoli per il calcolo."},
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
