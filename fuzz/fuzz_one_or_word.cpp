// Fuzz target for the one-character check of command lines and answers:
// true exactly for texts of at most one byte with no blank (tabs, NUL and
// bytes above 127 are characters like any other).
#include "controlgeneral.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string text = fuzzsupport::asText(data, size);
    const bool expected = text.size() <= 1 && text != " ";
    fuzzsupport::require(controlgeneral::isOneorWord(text) == expected,
                         "isOneorWord disagrees with its contract");
    return 0;
}
