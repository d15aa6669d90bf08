// Fuzz target for the base conversions. Input: a first line with a number and
// a base (decimal, clamped to the signed 32-bit range), then the digits to read
// back in that base. Both directions must keep their contracts and agree:
// what toBase writes, fromBase reads back, and the other way round.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>

#include "calculator.h"
#include "fuzz_support.h"

namespace {

std::int32_t clamped(long long value) {
    return static_cast<std::int32_t>(
        std::max<long long>(std::numeric_limits<int>::min(),
                            std::min<long long>(std::numeric_limits<int>::max(), value)));
}

bool allDigitsBelow(const std::string& digits, std::int32_t base) {
    for (char ch : digits) {
        if (ch < '0' || ch > '9' || ch - '0' >= base) {
            return false;
        }
    }
    return !digits.empty();
}

std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

void checkToBase(std::int32_t number, std::int32_t base) {
    const std::optional<std::string> written = calculator::toBase(number, base);
    fuzzsupport::require(!written || (base >= 2 && base <= 10),
                         "toBase wrote digits for a base outside 2 to 10");
    if (!written) {
        return;
    }
    const bool negative = number < 0;
    fuzzsupport::require(!negative || (!written->empty() && (*written)[0] == '-'),
                         "a negative number lost its sign");
    const std::string digits = negative ? written->substr(1) : *written;
    fuzzsupport::require(allDigitsBelow(digits, base), "toBase wrote a digit not below the base");
    fuzzsupport::require(digits == withoutLeadingZeros(digits), "toBase wrote a leading zero");
    if (!negative) {
        const std::optional<std::int32_t> read = calculator::fromBase(digits, base);
        fuzzsupport::require(!read || *read == number, "fromBase does not read back toBase");
    }
}

void checkFromBase(const std::string& digits, std::int32_t base) {
    const std::optional<std::int32_t> read = calculator::fromBase(digits, base);
    if (!read) {
        return;
    }
    fuzzsupport::require(base >= 2 && allDigitsBelow(digits, base),
                         "fromBase accepted a digit not below the base");
    fuzzsupport::require(*read >= 0, "fromBase gave a negative value");
    if (base <= 10) {
        const std::optional<std::string> written = calculator::toBase(*read, base);
        fuzzsupport::require(!written || *written == withoutLeadingZeros(digits),
                             "toBase does not write back what fromBase read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto [numbers, digits] = fuzzsupport::splitFirstLine(fuzzsupport::asText(data, size));
    std::istringstream line(numbers);
    long long number = 0;
    long long base = 0;
    line >> number >> base;
    fuzzsupport::DiscardBuffer discard;
    fuzzsupport::CoutRedirect redirect(&discard);
    checkToBase(clamped(number), clamped(base));
    checkFromBase(digits, clamped(base));
    return 0;
}
