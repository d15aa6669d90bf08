// Fuzz target for the molar mass: any formula, counts past the 32-bit limit
// included, gives -1 or a finite mass of 0 or more, and nothing is printed
// unless the result is -1.
#include <cmath>
#include <sstream>

#include "chemestyR.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string formula = fuzzsupport::asText(data, size);
    std::ostringstream printed;
    double mass = 0;
    {
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        mass = chemestyR::calculateMolarMass(formula);
    }
    fuzzsupport::require(mass == -1 || (std::isfinite(mass) && mass >= 0),
                         "mass is neither -1 nor a finite value of 0 or more");
    fuzzsupport::require(mass == -1 || printed.str().empty(),
                         "a successful molar mass printed something");
    return 0;
}
