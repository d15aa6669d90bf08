// Calculator computations.
#include "calculator.h"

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

std::int32_t wrapDivide(std::int32_t a, std::int32_t b) {
    return isWrappingDivision(a, b) ? a : a / b;
}

std::int32_t wrapRemainder(std::int32_t a, std::int32_t b) {
    return isWrappingDivision(a, b) ? 0 : a % b;
}

std::optional<std::string> toBase(std::int32_t /*number*/, std::int32_t /*base*/) {
    return std::nullopt;
}

std::optional<std::int32_t> fromBase(const std::string& /*digits*/, std::int32_t /*base*/) {
    return std::nullopt;
}

double bodyFatPercentage(char /*sex*/, std::int32_t /*age*/, double /*weightKg*/,
                         double /*heightCm*/) {
    return 0;
}

}  // namespace calculator
