// Fuzz target for the base conversions. Input: a first line with a number and
// a base (decimal, clamped to the signed 32-bit range), then the digits to read
// back in that base. Both directions must keep their contracts and agree:
// what toBase writes, fromBase reads back, and the other way round; a refusal
// must carry a reason that the input bears out, and nothing is printed.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "calculator.h"
#include "fuzz_support.h"

namespace {

using calculator::Reason;

// Clamps instead of casting, because a cast would wrap: 4294967298 would turn into base 2, while
// here it becomes 2147483647.
std::int32_t clamped(long long value) {
    return static_cast<std::int32_t>(
        std::max<long long>(std::numeric_limits<int>::min(),
                            std::min<long long>(std::numeric_limits<int>::max(), value)));
}

// False for an empty string, so an empty input never bears out notADigit.
bool hasNonDigit(const std::string& digits) {
    return std::any_of(digits.begin(), digits.end(), [](char ch) { return ch < '0' || ch > '9'; });
}

// Looks at decimal digits alone and skips other characters: "1x7" has such a digit in base 7 but
// not in base 8. From base 10 up the result is always false.
bool hasDigitNotBelow(const std::string& digits, std::int32_t base) {
    return std::any_of(digits.begin(), digits.end(),
                       [base](char ch) { return ch >= '0' && ch <= '9' && ch - '0' >= base; });
}

// An empty string fails, so callers need no emptiness check of their own. Above base 10 the
// characters 0 to 9 are still the only ones accepted.
bool allDigitsBelow(const std::string& digits, std::int32_t base) {
    for (char ch : digits) {
        if (ch < '0' || ch > '9' || ch - '0' >= base) {
            return false;
        }
    }
    return !digits.empty();
}

// Keeps one zero when nothing else is left: "007" gives "7", and "000" gives "0", as does an empty
// string.
std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

void checkToBase(std::int32_t number, std::int32_t base) {
    const auto written = calculator::toBase(number, base);
    const bool usable = base >= 2 && base <= 10;
    fuzzsupport::require(written.ok() == usable,
                         "toBase refused a base of 2 to 10 or took another");
    // The check above has tied success to a usable base, so an empty result here means the base
    // was outside 2 to 10.
    if (!written) {
        fuzzsupport::require(written.reason == Reason::unusableBase, "toBase gave another reason");
        return;
    }
    const std::string& text = *written.value;
    const bool negative = number < 0;
    fuzzsupport::require(!negative || (!text.empty() && text[0] == '-'),
                         "a negative number lost its sign");
    const std::string digits = negative ? text.substr(1) : text;
    fuzzsupport::require(allDigitsBelow(digits, base), "toBase wrote a digit not below the base");
    // Zero passes as "0", since withoutLeadingZeros keeps its last zero.
    fuzzsupport::require(digits == withoutLeadingZeros(digits), "toBase wrote a leading zero");
    // Negative numbers are not read back: fromBase may accept digits only, and the magnitude of
    // -2147483648 is one more than a signed 32-bit value holds.
    if (!negative) {
        const auto read = calculator::fromBase(digits, base);
        fuzzsupport::require(read.ok() && *read.value == number,
                             "fromBase does not read back toBase");
    }
}

// Each reason must be borne out by the input; beyondThirtyTwoBits needs at
// least two significant digits, since one digit is below a base that fits.
void checkRefusal(const std::string& digits, std::int32_t base, Reason reason) {
    // The conditions also fix which reason wins. Empty digits with base 0 must give noDigits, and
    // "x" in base 1 must give unusableBase. For "9x" in base 8 either digit reason passes.
    switch (reason) {
        case Reason::noDigits:
            fuzzsupport::require(digits.empty(), "noDigits for a digit string");
            return;
        case Reason::unusableBase:
            fuzzsupport::require(!digits.empty() && base < 2, "unusableBase for a usable base");
            return;
        case Reason::notADigit:
            fuzzsupport::require(base >= 2 && hasNonDigit(digits), "notADigit for digits only");
            return;
        case Reason::digitNotBelowBase:
            fuzzsupport::require(base >= 2 && hasDigitNotBelow(digits, base),
                                 "digitNotBelowBase for digits below the base");
            return;
        // Two digits can be enough: "20" in base 2147483647 is 4294967294.
        case Reason::beyondThirtyTwoBits:
            fuzzsupport::require(base >= 2 && withoutLeadingZeros(digits).size() >= 2,
                                 "beyondThirtyTwoBits for a single significant digit");
            return;
        // These leave the switch and reach the failure below it.
        case Reason::divisionByZero:
        case Reason::notPositive:
        case Reason::massNotFinite:
        case Reason::tangentUndefined:
        case Reason::notADecimal:
        case Reason::powerTooLarge: break;
    }
    fuzzsupport::fail("fromBase gave a reason of another tool");
}

void checkFromBase(const std::string& digits, std::int32_t base) {
    const auto read = calculator::fromBase(digits, base);
    if (!read) {
        checkRefusal(digits, base, read.reason);
        return;
    }
    fuzzsupport::require(base >= 2 && allDigitsBelow(digits, base),
                         "fromBase accepted a digit not below the base");
    fuzzsupport::require(*read.value >= 0, "fromBase gave a negative value");
    // fromBase may accept larger bases, but toBase stops at 10. Leading zeros are dropped before
    // comparing: "0012" in base 3 reads as 5, which is written back as "12".
    if (base <= 10) {
        const auto written = calculator::toBase(*read.value, base);
        fuzzsupport::require(written.ok() && *written.value == withoutLeadingZeros(digits),
                             "toBase does not write back what fromBase read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto [numbers, digits] = fuzzsupport::splitFirstLine(fuzzsupport::asText(data, size));
    std::istringstream line(numbers);
    long long number = 0;
    long long base = 0;
    // A first line that doesn't parse is still a usable case: once an extraction fails, base keeps
    // its 0 and both conversions must refuse it.
    line >> number >> base;
    std::ostringstream printed;
    {
        // The inner block ends the redirection before the captured text is examined; printed is
        // declared outside so that it outlives the redirect.
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        checkToBase(clamped(number), clamped(base));
        checkFromBase(digits, clamped(base));
    }
    fuzzsupport::require(printed.str().empty(), "a base conversion printed something");
    return 0;
}
