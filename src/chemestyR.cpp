// Element tables, molar mass and covalent bond class.
#include "chemestyR.h"

namespace chemestyR {

double calculateMolarMass(std::string /*formula*/) {
    return -1;
}

std::string convalenti(std::string /*first*/, std::string /*second*/) {
    return "error";
}

}  // namespace chemestyR
