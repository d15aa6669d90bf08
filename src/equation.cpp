// Scanning and solving of the three equation commands, and the quadratic
// solver under the name and printing contract the program's design gives it.
//
// Both equation forms are scanned by hand rather than with sscanf: "%d" has
// undefined behaviour on a number that does not fit an int, and the C
// library's "%lf" takes "0x" for the start of a hexadecimal number, so that
// "0x+1y=2" would not scan at all.
#include "equation.h"

#include <algorithm>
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

// A decimal coefficient: its value in double and its text as typed.
struct Decimal {
    double value = 0;
    std::string text;
};

// Decimal coefficient: blanks, an optional sign, digits with an optional
// decimal point, an optional exponent. Hexadecimal, "inf" and "nan" are not
// coefficients.
Scan takeNumber(std::string_view& rest, Decimal& decimal) {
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
    decimal.text = std::string(rest.substr(0, length));
    rest.remove_prefix(length);
    decimal.value = std::strtod(decimal.text.c_str(), nullptr);
    return std::isfinite(decimal.value) ? Scan::complete : Scan::outOfRange;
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

// One equation of the system with the operator folded into b: notInForm
// when it does not scan completely, invalidOperator when the operator is
// neither + nor -.
std::optional<Reason> scanSystemEquation(const std::string& equation, Decimal& a, Decimal& b,
                                         Decimal& c) {
    char buffer[kEquationBuffer];
    const std::size_t length = equation.copy(buffer, sizeof buffer - 1);
    buffer[length] = '\0';
    char op = '+';
    if (scanEquation(std::string_view(buffer), a, op, b, c) != Scan::complete) {
        return Reason::notInForm;
    }
    if (op != '+' && op != '-') {
        return Reason::invalidOperator;
    }
    if (op == '-') {
        b.value = -b.value;
        b.text.insert(0, "-");
    }
    return std::nullopt;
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

namespace {

// The exponent of a nonzero finite value: value = m 2^e with m in [1, 2).
int exponentOf(double value) {
    return std::ilogb(value);
}

// n / d 2^scale without an intermediate overflow or underflow: the quotient
// of the two significands, in [0.5, 2), is scaled once at the end.
double scaledQuotient(double n, double d, int scale) {
    if (n == 0) {
        return 0;
    }
    if (!std::isfinite(n)) {
        return n / d;  // an overflow upstream: beyond double, as it stays
    }
    const int en = exponentOf(n);
    const int ed = exponentOf(d);
    return std::ldexp(std::ldexp(n, -en) / std::ldexp(d, -ed), en - ed + scale);
}

// x y - z w, computed so that the difference of two close products keeps its
// digits: each product's rounding error, which fma gives exactly, is added
// back.
double differenceOfProducts(double x, double y, double z, double w) {
    const double p = x * y;
    const double q = z * w;
    return (p - q) + (std::fma(x, y, -p) - std::fma(z, w, -q));
}

}  // namespace

// a x^2 + b x + c = 0 with x = 2^k t, each coefficient then scaled by one
// power of two: a 2^(2k+m) t^2 + b 2^(k+m) t + c 2^m = 0. k makes the
// scaled a and c alike in magnitude (a and b when c is 0), m makes the largest coefficient lie in
// [1, 2), so neither b^2 nor a c overflows or underflows while a root exists
// in double. The root that adds two quantities of one sign comes from
// q = -(b + sign(b) sqrt(b^2 - 4 a c)) / 2; the other is c / q, never a
// difference of close values. x1 is the root with the square root added, as
// (sqrt(d) - b) / 2a: q / a when b < 0, c / q otherwise.
outcome::Result<Roots, Reason> quadraticRoots(double a, double b, double c) {
    if (a == 0) {
        return firstDegreeRoot(b, c);
    }
    // With c = 0 it is b that k sets beside a, or b^2 could vanish beside
    // a's scale and read as a zero discriminant.
    int k = 0;
    if (c != 0) {
        k = (exponentOf(c) - exponentOf(a)) / 2;
    } else if (b != 0) {
        k = exponentOf(b) - exponentOf(a);
    }
    int largest = exponentOf(a) + 2 * k;
    if (b != 0) {
        largest = std::max(largest, exponentOf(b) + k);
    }
    if (c != 0) {
        largest = std::max(largest, exponentOf(c));
    }
    const double sa = std::ldexp(a, 2 * k - largest);
    const double sb = std::ldexp(b, k - largest);
    const double sc = std::ldexp(c, -largest);
    if (sa == 0) {
        // a is below 2^-1074 of the largest: only when b outweighs sqrt(ac)
        // so far that the root -b / a lies beyond double.
        return outcome::failure<Roots>(Reason::beyondRange);
    }
    const double discriminant = differenceOfProducts(sb, sb, 4 * sa, sc);
    if (discriminant < 0) {
        return outcome::failure<Roots>(Reason::noRealSolution);
    }
    const double root = std::sqrt(discriminant);
    const double q = -(sb + (sb < 0 ? -root : root)) / 2;
    double x1 = 0;
    double x2 = 0;
    if (q != 0) {
        const double byA = scaledQuotient(q, sa, k);
        // With a zero discriminant both roots are -b / 2a: one value, shown
        // twice alike.
        const double byQ = discriminant == 0 ? byA : scaledQuotient(sc, q, k);
        x1 = sb < 0 ? byA : byQ;
        x2 = sb < 0 ? byQ : byA;
    }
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
    // y is chosen, 0.5, and shown as chosen; x follows in double from
    // c - b y, which is exact (b / 2 and c are 32-bit values), divided once.
    const double da = a;
    const double db = op == '+' ? static_cast<double>(b) : -static_cast<double>(b);
    const double dc = c;
    double x = 0;
    double y = 0.5;
    if (b == 0) {
        x = dc / da;  // y is free
    } else if (a == 0) {
        y = dc / db;  // x is free
    } else {
        x = (dc - 0.5 * db) / da;
    }
    return withSolution(x, y);
}

namespace {

__extension__ typedef __int128 Wide;

// A decimal as a whole number times a power of ten, the number with no
// trailing zero (0 has exponent 0).
struct ScaledInteger {
    std::int64_t digits = 0;
    int exponent = 0;
};

constexpr int kMostExactDigits = 18;  // 10^18 < 2^63

int digitCount(std::int64_t value) {
    int count = 0;
    for (std::int64_t rest = value < 0 ? -value : value; rest > 0; rest /= 10) {
        ++count;
    }
    return count;
}

// The exact value of a coefficient's text (the form takeNumber reads, with a
// "-" put before a sign for the operator); nothing when its significant
// digits or its exponent are too many for the exact method.
std::optional<ScaledInteger> exactDecimal(const std::string& text) {
    std::size_t at = 0;
    bool negative = false;
    while (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = negative != (text[at] == '-');
        ++at;
    }
    std::string digits;
    int exponent = 0;
    bool afterPoint = false;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            afterPoint = true;
            continue;
        }
        if (!(digits.empty() && text[at] == '0')) {
            digits += text[at];
        }
        exponent -= afterPoint ? 1 : 0;
    }
    if (at < text.size()) {
        const long typed = std::strtol(text.c_str() + at + 1, nullptr, 10);
        if (typed > 400 || typed < -400) {
            return std::nullopt;
        }
        exponent += static_cast<int>(typed);
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) {
        return ScaledInteger{};
    }
    if (digits.size() > static_cast<std::size_t>(kMostExactDigits)) {
        return std::nullopt;
    }
    const std::int64_t value = std::strtoll(digits.c_str(), nullptr, 10);
    return ScaledInteger{negative ? -value : value, exponent};
}

// One equation made whole: each coefficient times 10^-e, e the least
// exponent among them, so that all three are integers; nothing when one of
// them would then need more digits than the exact method holds.
bool wholeEquation(const Decimal* const (&coefficients)[3], std::int64_t (&whole)[3]) {
    ScaledInteger exact[3];
    int least = std::numeric_limits<int>::max();
    for (int k = 0; k < 3; ++k) {
        const std::optional<ScaledInteger> decimal = exactDecimal(coefficients[k]->text);
        if (!decimal) {
            return false;
        }
        exact[k] = *decimal;
        if (decimal->digits != 0) {
            least = std::min(least, decimal->exponent);
        }
    }
    for (int k = 0; k < 3; ++k) {
        whole[k] = exact[k].digits;
        if (whole[k] == 0) {
            continue;
        }
        const int shift = exact[k].exponent - least;
        if (digitCount(whole[k]) + shift > kMostExactDigits) {
            return false;
        }
        for (int i = 0; i < shift; ++i) {
            whole[k] *= 10;
        }
    }
    return true;
}

double quotientInDouble(Wide numerator, Wide denominator) {
    return static_cast<double>(static_cast<long double>(numerator) /
                               static_cast<long double>(denominator));
}

// Cramer's rule on the typed decimals themselves, exactly: each equation made
// whole, the determinant and the numerators in 128 bits (products of two
// 18-digit numbers and their difference fit). Nothing when a coefficient
// does not fit the method.
std::optional<outcome::Result<Solution, Reason>> exactSystemSolution(const Decimal (&a)[2],
                                                                     const Decimal (&b)[2],
                                                                     const Decimal (&c)[2]) {
    std::int64_t whole[2][3];
    for (int i = 0; i < 2; ++i) {
        const Decimal* const coefficients[3] = {&a[i], &b[i], &c[i]};
        if (!wholeEquation(coefficients, whole[i])) {
            return std::nullopt;
        }
    }
    const auto product = [](std::int64_t u, std::int64_t v) { return static_cast<Wide>(u) * v; };
    const Wide determinant = product(whole[0][0], whole[1][1]) - product(whole[1][0], whole[0][1]);
    if (determinant == 0) {
        return withoutSolution(Reason::zeroDeterminant);
    }
    const Wide xNumerator = product(whole[1][1], whole[0][2]) - product(whole[0][1], whole[1][2]);
    const Wide yNumerator = product(whole[0][0], whole[1][2]) - product(whole[1][0], whole[0][2]);
    return withSolution(quotientInDouble(xNumerator, determinant),
                        quotientInDouble(yNumerator, determinant));
}

// A 2x2 system a_i x + b_i y = c_i.
struct System {
    double a[2] = {0, 0};
    double b[2] = {0, 0};
    double c[2] = {0, 0};
};

// The power of two that brings the largest magnitude of two values into
// [1, 2): 0 when both are 0.
int balancingExponent(double u, double v) {
    const double largest = std::max(std::fabs(u), std::fabs(v));
    return largest == 0 ? 0 : -std::ilogb(largest);
}

// Below this many units of the larger product, a determinant is the
// rounding of typed decimals: each coefficient is within half a unit of its
// decimal, so a determinant that is 0 in decimals comes out below 2 units
// (plus far less), while a system like 1x+1y=2, 1x+1.000000000000001y=...,
// whose determinant is 4.5 units, keeps its solution.
constexpr double kSingularUnits = 3;

}  // namespace

// Equilibrated by powers of two, which are exact: the x and y columns scaled
// so that each column's largest coefficient lies in [1, 2) (x = 2^sx X), then
// each equation so that its largest coefficient of x and y does. Cramer's
// rule on the scaled system then neither overflows nor underflows for a
// solution within double, and the determinant test is relative to the
// products that form it, so scaling cannot change it.
outcome::Result<Solution, Reason> linearSystemInDouble(double a1, double b1, double c1, double a2,
                                                       double b2, double c2) {
    System system = {{a1, a2}, {b1, b2}, {c1, c2}};
    const int sx = balancingExponent(system.a[0], system.a[1]);
    const int sy = balancingExponent(system.b[0], system.b[1]);
    for (int i = 0; i < 2; ++i) {
        const double ai = std::ldexp(system.a[i], sx);
        const double bi = std::ldexp(system.b[i], sy);
        const int row = balancingExponent(ai, bi);
        system.a[i] = std::ldexp(ai, row);
        system.b[i] = std::ldexp(bi, row);
        system.c[i] = std::ldexp(system.c[i], row);
    }
    const double* const a = system.a;
    const double* const b = system.b;
    const double* const c = system.c;
    const double largestProduct = std::max(std::fabs(a[0] * b[1]), std::fabs(a[1] * b[0]));
    const double determinant = differenceOfProducts(a[0], b[1], a[1], b[0]);
    if (std::fabs(determinant) <=
        kSingularUnits * std::numeric_limits<double>::epsilon() * largestProduct) {
        return withoutSolution(Reason::zeroDeterminant);
    }
    const double x = scaledQuotient(differenceOfProducts(b[1], c[0], b[0], c[1]), determinant, sx);
    const double y = scaledQuotient(differenceOfProducts(a[0], c[1], a[1], c[0]), determinant, sy);
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return withoutSolution(Reason::beyondRange);
    }
    return withSolution(x, y);
}

outcome::Result<Solution, Reason> linearSystemSolution(const std::string& first,
                                                       const std::string& second) {
    Decimal a[2], b[2], c[2];
    const std::string* const equations[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (const std::optional<Reason> refused =
                scanSystemEquation(*equations[i], a[i], b[i], c[i])) {
            return withoutSolution(*refused);
        }
    }
    if (auto exact = exactSystemSolution(a, b, c)) {
        return *exact;
    }
    return linearSystemInDouble(a[0].value, b[0].value, c[0].value, a[1].value, b[1].value,
                                c[1].value);
}

}  // namespace equation
