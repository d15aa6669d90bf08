// Code and password generators.
#include "gencode.h"

namespace gencode {

std::string generator(int /*length*/) {
    return "";
}

std::string generatorFromSeed(int /*length*/, std::uint32_t /*seed*/) {
    return "";
}

}  // namespace gencode

namespace genpassword {

std::string generator2(int /*length*/) {
    return "";
}

}  // namespace genpassword
