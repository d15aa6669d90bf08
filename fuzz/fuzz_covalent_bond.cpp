// Fuzz target for the covalent bond class. Input: the first symbol, a
// newline, the second symbol. The result is one of the two classes or a
// reason that names the right symbol, nothing is printed, and the class of
// two known elements does not depend on their order.
#include <sstream>

#include "chemestyR.h"
#include "fuzz_support.h"

namespace {

using chemestyR::Reason;
using Bond = outcome::Result<std::string, Reason>;

bool isBondClass(const std::string& result) {
    return result == "Puro" || result == "Polarizzato";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto [first, second] = fuzzsupport::splitFirstLine(fuzzsupport::asText(data, size));
    std::ostringstream printed;
    Bond forward;
    Bond backward;
    {
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        forward = chemestyR::covalentBond(first, second);
        backward = chemestyR::covalentBond(second, first);
    }
    fuzzsupport::require(printed.str().empty(), "the bond class printed something");
    if (forward) {
        fuzzsupport::require(isBondClass(*forward.value), "unexpected class " + *forward.value);
        fuzzsupport::require(backward.ok() && *backward.value == *forward.value,
                             "the bond class depends on the order of the symbols");
        return 0;
    }
    fuzzsupport::require(forward.reason == Reason::firstElementUnknown ||
                             forward.reason == Reason::secondElementUnknown,
                         "a molar-mass reason from the bond class");
    // An unknown symbol is unknown in either place: swapped, the pair still
    // fails, and on the first symbol when the second was the unknown one.
    fuzzsupport::require(!backward.ok(), "swapping the symbols made an unknown one known");
    fuzzsupport::require(forward.reason == Reason::firstElementUnknown ||
                             backward.reason == Reason::firstElementUnknown,
                         "the second symbol was unknown but is known as the first");
    return 0;
}
