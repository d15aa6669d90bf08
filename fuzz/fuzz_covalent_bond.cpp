// Fuzz target for the covalent bond class. Input: the first symbol, a
// newline, the second symbol. The result is one of the four words, nothing is
// printed, and the class of two known elements does not depend on their order.
#include <sstream>

#include "chemestyR.h"
#include "fuzz_support.h"

namespace {

bool isBondClass(const std::string& result) {
    return result == "Puro" || result == "Polarizzato";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto [first, second] = fuzzsupport::splitFirstLine(fuzzsupport::asText(data, size));
    std::ostringstream printed;
    std::string forward;
    std::string backward;
    {
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        forward = chemestyR::convalenti(first, second);
        backward = chemestyR::convalenti(second, first);
    }
    fuzzsupport::require(printed.str().empty(), "convalenti printed something");
    fuzzsupport::require(isBondClass(forward) || forward == "error" || forward == "0",
                         "unexpected result " + forward);
    fuzzsupport::require(!isBondClass(forward) || forward == backward,
                         "the bond class depends on the order of the symbols");
    return 0;
}
