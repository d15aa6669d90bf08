// Fuzz target for the expression evaluator: any text, malformed or not, gives
// a value or "malformed" without a crash or undefined behaviour, in time
// linear in its length (libFuzzer's -timeout catches a blow-up), and no value
// from text holding a character that is no part of an expression.
#include <cmath>
#include <cstring>
#include <optional>

#include "expression.h"
#include "fuzz_support.h"

namespace {

bool sameResult(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    if (std::isnan(*a) || std::isnan(*b)) {
        return std::isnan(*a) && std::isnan(*b);
    }
    return *a == *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string text = fuzzsupport::asText(data, size);
    fuzzsupport::DiscardBuffer discard;
    fuzzsupport::CoutRedirect redirect(&discard);
    const std::optional<double> value = expression::parseExpression(text).value;
    // A blank is an ignored character: one more at the end cannot change
    // anything, and a second evaluation must agree with the first (no state
    // survives a call).
    fuzzsupport::require(sameResult(value, expression::parseExpression(text + " ").value),
                         "a trailing blank changed the value");
    // Nothing is skipped: a character that is no part of an expression
    // makes the whole text malformed.
    fuzzsupport::require(
        !value || text.find_first_not_of("0123456789+-*/() \t") == std::string::npos,
        "a value from text with a character the evaluator cannot read");
    return 0;
}
