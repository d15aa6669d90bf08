// Unit tests of the equation commands' computing: the answers to the first-degree equation and
// the two-by-two system, and the line the quadratic prints.
#include "equation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kIndeterminate = "L'equazione \xE8 indeterminata.";
const std::string kNoSolution = "L'equazione non ha soluzioni.";
const std::string kNotInForm = "Errore: l'equazione non \xE8 nella forma ax+by=c.";
const std::string kTooLarge = "Errore: coefficiente troppo grande.";
const std::string kInvalidOperator = "Errore: operatore non valido";
const std::string kBeyondRange = "Errore: numeri troppo grandi o troppo piccoli per il calcolo.";
const std::string kZeroDeterminant =
    "Errore: il determinante del sistema lineare \xE8 uguale a zero.";

// The answer as the user reads it: "x = ... y = ..." in the stream's default
// format, or the message. Exactly one of the two must be set.
std::string shown(const equation::Answer& answer) {
    if (!answer.solution) {
        EXPECT_FALSE(answer.message.empty());
        return answer.message;
    }
    EXPECT_TRUE(answer.message.empty()) << answer.message;
    std::ostringstream out;
    out << "x = " << answer.solution->x << " y = " << answer.solution->y;
    return out.str();
}

struct LinearRow {
    const char* line;
    std::string answer;
};

void expectLinearAnswers(const std::vector<LinearRow>& rows) {
    for (const LinearRow& row : rows) {
        EXPECT_EQ(shown(equation::linearEquationAnswer(row.line)), row.answer)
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
        {"0x+0y=0", kIndeterminate},
        {"0x+0y=5", kNoSolution},
        // Decided before the operator is looked at.
        {"0x*0y=0", kIndeterminate},
        {"5x+0y=10", "x = 2 y = 0.5"},
        {"5x-0y=10", "x = 2 y = 0.5"},
        {"2147483647x+0y=2147483647", "x = 1 y = 0.5"},
        {"0x+4y=6", "x = 0 y = 1.5"},
        {"0x-4y=6", "x = 0 y = -1.5"},
    });
}

TEST(LinearEquation, RejectsWhatIsNotTheWholeForm) {
    expectLinearAnswers({
        {"x+2y=6", kNotInForm},
        {"2x+y=6", kNotInForm},
        {"2 x+3y=6", kNotInForm},
        {"2x+3 y=6", kNotInForm},
        {"5x", kNotInForm},
        {"", kNotInForm},
        {"2x+3y=", kNotInForm},
        {"2X+3Y=6", kNotInForm},
        {"2x+3y6", kNotInForm},
        {"2x+- 3y=6", kNotInForm},
        // Trailing text would otherwise be dropped silently: 6.5 is not 6.
        {"2x+3y=6.5", kNotInForm},
        {"2x+3y=6 7", kNotInForm},
        {"2x*3y=6", kInvalidOperator},
        {"2x\xE8"
         "3y=6",
         kInvalidOperator},
    });
}

TEST(LinearEquation, CoefficientOutsideThirtyTwoBitsIsAnError) {
    expectLinearAnswers({
        {"2147483648x+1y=1", kTooLarge},
        {"1x+1y=-2147483649", kTooLarge},
        {"1x-99999999999999999999999999y=1", kTooLarge},
        {"-2147483648x+2147483647y=-2147483648", "x = 1.5 y = 0.5"},
    });
}

struct SystemRow {
    std::string first;
    std::string second;
    std::string answer;
};

void expectSystemAnswers(const std::vector<SystemRow>& rows) {
    for (const SystemRow& row : rows) {
        EXPECT_EQ(shown(equation::linearSystemAnswer(row.first, row.second)), row.answer)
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
        {"0X+1y=2", "1x+0y=3", kNotInForm},
        {"0x1x+1y=2", "1x+0y=3", kNotInForm},
    });
}

TEST(LinearSystem, MalformedSingularOrOutOfRangeSystemsGetAMessage) {
    expectSystemAnswers({
        {"1x+2y=3", "2x+4y=6", kZeroDeterminant},
        {"0x+0y=0", "1x+1y=1", kZeroDeterminant},
        {"x+y=3", "1x+1y=3", kNotInForm},
        {"1x+1y=3", "2x", kNotInForm},
        {"2x", "+", kNotInForm},
        {"1x+1y=3abc", "1x-1y=1", kNotInForm},
        {"infx+1y=3", "1x-1y=1", kNotInForm},
        {"1e400x+1y=3", "1x-1y=1", kNotInForm},
        {"1e200x+1e200y=1", "1e200x-1e200y=1", kBeyondRange},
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

std::string quadraticLine(double a, double b, double c) {
    return testsupport::runWithConsole([&] { equation::solveQuadratic(a, b, c); });
}

struct QuadraticRow {
    double a, b, c;
    std::string line;
};

void expectQuadraticLines(const std::vector<QuadraticRow>& rows) {
    for (const QuadraticRow& row : rows) {
        EXPECT_EQ(quadraticLine(row.a, row.b, row.c), row.line + "\n")
            << row.a << ' ' << row.b << ' ' << row.c;
    }
}

const std::string kSolutions = "Le soluzioni dell'equazione sono ";

TEST(SolveQuadratic, PrintsExactlyOneLine) {
    expectQuadraticLines({
        {1, -3, 2, kSolutions + "x1 = 2 e x2 = 1"},
        {1, 2, 1, kSolutions + "x1 = -1 e x2 = -1"},
        {-1, 0, 4, kSolutions + "x1 = -2 e x2 = 2"},
        {2, 1, -1, kSolutions + "x1 = 0.5 e x2 = -1"},
        {1, 0, 1, "L'equazione non ammette soluzioni reali."},
    });
}

TEST(SolveQuadratic, WithAZeroSolvesTheFirstDegreeEquation) {
    expectQuadraticLines({
        {0, 2, -4, "L'equazione \xE8 di primo grado: x = 2"},
        {0, -4, 2, "L'equazione \xE8 di primo grado: x = 0.5"},
        {0, 0, 0, kIndeterminate},
        {0, 0, 5, kNoSolution},
    });
}

TEST(SolveQuadratic, SolutionsBeyondTheRangeOfDoubleGetAMessage) {
    expectQuadraticLines({
        {1, 1e200, 1, kBeyondRange},
        {1e200, 1e200, 1e200, kBeyondRange},
        {0, 1e-300, 1e300, kBeyondRange},
    });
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
    expectQuadraticLines({
        {1, 0, 0, kSolutions + "x1 = 0 e x2 = 0"},
        {0, 2, 0, "L'equazione \xE8 di primo grado: x = 0"},
    });
}

}  // namespace
