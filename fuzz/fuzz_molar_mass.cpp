// Fuzz target for the molar mass: any formula, counts past the 32-bit limit
// included, gives a finite mass of 0 or more or a reason, nothing is printed,
// a refusal names a part of the formula (a symbol of one or two characters,
// or a run of digits), and asking for that part changes nothing else.
#include <cmath>
#include <sstream>

#include "chemestyR.h"
#include "fuzz_support.h"

namespace {

using chemestyR::Reason;

bool allDigits(const std::string& text) {
    for (char ch : text) {
        if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return true;
}

void checkCulprit(const std::string& formula, Reason reason, const std::string& culprit) {
    fuzzsupport::require(!culprit.empty() && formula.find(culprit) != std::string::npos,
                         "the refused part is not part of the formula");
    if (reason == Reason::countTooLarge) {
        fuzzsupport::require(allDigits(culprit) && culprit.size() >= 10,
                             "a count too large that is not a long run of digits");
    } else {
        fuzzsupport::require(reason == Reason::unsupportedAtom && culprit.size() <= 2,
                             "a refused symbol of more than two characters, or a bond reason");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string formula = fuzzsupport::asText(data, size);
    std::ostringstream printed;
    std::string culprit;
    outcome::Result<double, Reason> withCulprit;
    outcome::Result<double, Reason> without;
    {
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        withCulprit = chemestyR::molarMass(formula, &culprit);
        without = chemestyR::molarMass(formula);
    }
    fuzzsupport::require(printed.str().empty(), "the molar mass printed something");
    fuzzsupport::require(withCulprit.ok() == without.ok() &&
                             (withCulprit.ok() ? *withCulprit.value == *without.value
                                               : withCulprit.reason == without.reason),
                         "asking for the refused part changed the outcome");
    if (withCulprit) {
        const double mass = *withCulprit.value;
        fuzzsupport::require(std::isfinite(mass) && mass >= 0,
                             "the mass is not a finite value of 0 or more");
    } else {
        checkCulprit(formula, withCulprit.reason, culprit);
    }
    return 0;
}
