// Scanning and solving of the three equation commands, and the quadratic
// solver under the name and printing contract the program's design gives it.
//
// Both equation forms are scanned by hand rather than with sscanf: "%d" has
// undefined behaviour on a number that does not fit an int, and the C
// library's "%lf" takes "0x" for the start of a hexadecimal number, so that
// "0x+1y=2" would not scan at all.
#include "equation.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string_view>

#include "console.h"
#include "messages.h"

namespace equation {
namespace {

// The system's equations are cut to what fits this buffer.
constexpr std::size_t kEquationBuffer = 256;

// Adding a positive zero turns a negative zero into 0 and leaves every other
// value as it is.
double withoutNegativeZero(double value) {
    return value + 0.0;
}

// The stream's default format, as the commands print a solution.
std::string formatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

outcome::Result<Solution, Reason> withSolution(double x, double y) {
    return outcome::success<Reason>(Solution{withoutNegativeZero(x), withoutNegativeZero(y)});
}

outcome::Result<Solution, Reason> withoutSolution(Reason reason) {
    return outcome::failure<Solution>(reason);
}

enum class Scan { complete, malformed, outOfRange };

bool isBlank(char ch) {
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

bool isDigit(char ch) {
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

void skipBlanks(std::string_view& rest) {
    while (!rest.empty() && isBlank(rest.front())) {
        rest.remove_prefix(1);
    }
}

bool takeChar(std::string_view& rest, char expected) {
    if (rest.empty() || rest.front() != expected) {
        return false;
    }
    rest.remove_prefix(1);
    return true;
}

std::size_t digitsAt(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

std::size_t signAt(std::string_view text, std::size_t at) {
    return at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
}

// Integer coefficient: blanks, an optional sign, decimal digits.
Scan takeNumber(std::string_view& rest, std::int32_t& value) {
    skipBlanks(rest);
    const std::size_t sign = signAt(rest, 0);
    const std::size_t digits = digitsAt(rest, sign);
    if (digits == 0) {
        return Scan::malformed;
    }
    const bool negative = sign == 1 && rest[0] == '-';
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    for (std::size_t i = sign; i < sign + digits && !tooLarge; ++i) {
        magnitude = magnitude * 10 + (rest[i] - '0');
        tooLarge = magnitude > limit;
    }
    rest.remove_prefix(sign + digits);
    if (tooLarge) {
        return Scan::outOfRange;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return Scan::complete;
}

// Decimal coefficient: blanks, an optional sign, digits with an optional
// decimal point, an optional exponent. Hexadecimal, "inf" and "nan" are not
// coefficients.
Scan takeNumber(std::string_view& rest, double& value) {
    skipBlanks(rest);
    std::size_t length = signAt(rest, 0);
    const std::size_t whole = digitsAt(rest, length);
    length += whole;
    std::size_t fraction = 0;
    if (length < rest.size() && rest[length] == '.') {
        fraction = digitsAt(rest, length + 1);
        if (whole + fraction > 0) {
            length += 1 + fraction;
        }
    }
    if (whole + fraction == 0) {
        return Scan::malformed;
    }
    if (length < rest.size() && (rest[length] == 'e' || rest[length] == 'E')) {
        const std::size_t exponentSign = signAt(rest, length + 1);
        const std::size_t exponent = digitsAt(rest, length + 1 + exponentSign);
        if (exponent > 0) {
            length += 1 + exponentSign + exponent;
        }
    }
    const std::string number(rest.substr(0, length));
    rest.remove_prefix(length);
    value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? Scan::complete : Scan::outOfRange;
}

// "a x op b y = c", as the format "%dx %c %dy = %d" (or with %lf) reads it:
// blanks before each number, around the operator and around "=". Blanks may
// also end the text; nothing else may follow c.
template <typename Number>
Scan scanEquation(std::string_view rest, Number& a, char& op, Number& b, Number& c) {
    Scan scan = takeNumber(rest, a);
    if (scan != Scan::complete) {
        return scan;
    }
    if (!takeChar(rest, 'x')) {
        return Scan::malformed;
    }
    skipBlanks(rest);
    if (rest.empty()) {
        return Scan::malformed;
    }
    op = rest.front();
    rest.remove_prefix(1);
    scan = takeNumber(rest, b);
    if (scan != Scan::complete) {
        return scan;
    }
    if (!takeChar(rest, 'y')) {
        return Scan::malformed;
    }
    skipBlanks(rest);
    if (!takeChar(rest, '=')) {
        return Scan::malformed;
    }
    scan = takeNumber(rest, c);
    if (scan != Scan::complete) {
        return scan;
    }
    skipBlanks(rest);
    return rest.empty() ? Scan::complete : Scan::malformed;
}

// One equation of the system with the operator folded into b.
bool scanSystemEquation(const std::string& equation, double& a, double& b, double& c) {
    char buffer[kEquationBuffer];
    const std::size_t length = equation.copy(buffer, sizeof buffer - 1);
    buffer[length] = '\0';
    char op = '+';
    if (scanEquation(std::string_view(buffer), a, op, b, c) != Scan::complete) {
        return false;
    }
    if (op == '-') {
        b = -b;
    }
    return true;
}

outcome::Result<Roots, Reason> firstDegreeRoot(double b, double c) {
    if (b == 0) {
        return outcome::failure<Roots>(c == 0 ? Reason::indeterminate : Reason::impossible);
    }
    const double x = -c / b;
    if (!std::isfinite(x)) {
        return outcome::failure<Roots>(Reason::beyondRange);
    }
    return outcome::success<Reason>(Roots{withoutNegativeZero(x), std::nullopt});
}

}  // namespace

outcome::Result<Roots, Reason> quadraticRoots(double a, double b, double c) {
    if (a == 0) {
        return firstDegreeRoot(b, c);
    }
    const double discriminant = b * b - (a * 4) * c;
    if (discriminant < 0) {
        return outcome::failure<Roots>(Reason::noRealSolution);
    }
    const double root = std::sqrt(discriminant);
    const double x1 = (root - b) / (a + a);
    const double x2 = (-b - root) / (a + a);
    if (!std::isfinite(x1) || !std::isfinite(x2)) {
        return outcome::failure<Roots>(Reason::beyondRange);
    }
    return outcome::success<Reason>(Roots{withoutNegativeZero(x1), withoutNegativeZero(x2)});
}

// Prints, because its contract says it does: the "2" command's result line.
void solveQuadratic(double a, double b, double c) {
    const outcome::Result<Roots, Reason> roots = quadraticRoots(a, b, c);
    if (!roots) {
        std::cout << messages::text(roots.reason);
    } else if (!roots.value->x2) {
        std::cout << "L'equazione \xE8 di primo grado: x = " << formatNumber(roots.value->x1);
    } else {
        std::cout << "Le soluzioni dell'equazione sono x1 = " << formatNumber(roots.value->x1)
                  << " e x2 = " << formatNumber(*roots.value->x2);
    }
    console::lineEnd();
}

outcome::Result<Solution, Reason> linearEquationSolution(const std::string& line) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    char op = '+';
    switch (scanEquation(line, a, op, b, c)) {
        case Scan::malformed: return withoutSolution(Reason::notInForm);
        case Scan::outOfRange: return withoutSolution(Reason::coefficientTooLarge);
        case Scan::complete: break;
    }
    if (a == 0 && b == 0) {
        return withoutSolution(c == 0 ? Reason::indeterminate : Reason::impossible);
    }
    if (op != '+' && op != '-') {
        return withoutSolution(Reason::invalidOperator);
    }
    // Single precision throughout, so that y computed back from x reads 0.5.
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(op == '+' ? b : -static_cast<std::int64_t>(b));
    const float fc = static_cast<float>(c);
    float x = 0;
    float y = 0.5f;
    if (b == 0) {
        x = fc / fa;  // y is free
    } else if (a == 0) {
        y = fc / fb;  // x is free
    } else {
        x = (fc - 0.5f * fb) / fa;
        y = (fc - fa * x) / fb;
    }
    return withSolution(x, y);
}

outcome::Result<Solution, Reason> linearSystemSolution(const std::string& first,
                                                       const std::string& second) {
    double a1 = 0, b1 = 0, c1 = 0, a2 = 0, b2 = 0, c2 = 0;
    if (!scanSystemEquation(first, a1, b1, c1) || !scanSystemEquation(second, a2, b2, c2)) {
        return withoutSolution(Reason::notInForm);
    }
    const double determinant = a1 * b2 - a2 * b1;
    if (determinant == 0) {
        return withoutSolution(Reason::zeroDeterminant);
    }
    const double x = (b2 * c1 - b1 * c2) / determinant;
    const double y = (a1 * c2 - a2 * c1) / determinant;
    if (!std::isfinite(determinant) || !std::isfinite(x) || !std::isfinite(y)) {
        return withoutSolution(Reason::beyondRange);
    }
    return withSolution(x, y);
}

}  // namespace equation
