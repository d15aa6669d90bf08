// Chemistry tools: the molar mass of a flat formula and the class of the
// covalent bond between two elements.
#pragma once

#include <string>

namespace chemestyR {

// The molar mass of formula (symbols, each with an optional count). Returns 0
// for an empty formula. Returns -1 after printing an Italian error message
// when a symbol is not in the element table or a count is out of range.
double calculateMolarMass(std::string formula);

// "Puro" or "Polarizzato" by the electronegativity difference of two known
// elements; "error" when the first symbol is unknown, "0" when only the second
// is. Prints nothing.
std::string convalenti(std::string first, std::string second);

}  // namespace chemestyR
