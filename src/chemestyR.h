// Chemistry tools: the molar mass of a flat formula and the class of the
// covalent bond between two elements. molarMass and covalentBond print
// nothing: each returns its result or the reason it failed, which
// messages.h words for the "o" and "4" commands. The two older contracts at
// the end are kept for their callers; calculateMolarMass prints the message
// of its failure.
#pragma once

#include <string>

#include "outcome.h"

namespace chemestyR {

// Why a chemistry tool gave no result.
enum class Reason {
    unsupportedAtom,       // a symbol of the formula is not in the element table
    countTooLarge,         // a count of the formula is beyond 2^31 - 1
    firstElementUnknown,   // the bond's first symbol has no electronegativity here
    secondElementUnknown,  // the first symbol is known, the second is not
};

// The molar mass of formula (symbols, each with an optional count): 0 for an
// empty formula. Failure: unsupportedAtom or countTooLarge, for the first
// term of the formula that has either; when culprit is given, it then holds
// the part of the formula the reason names (the symbol, or the count's
// digits), which the message quotes.
outcome::Result<double, Reason> molarMass(const std::string& formula,
                                          std::string* culprit = nullptr);

// "Puro" or "Polarizzato" by the electronegativity difference of the two
// elements, whatever their order, compared in exact hundredths: up to 0.40
// the bond is pure. Failure: firstElementUnknown (the second is
// then not looked up), or secondElementUnknown.
outcome::Result<std::string, Reason> covalentBond(const std::string& first,
                                                  const std::string& second);

// The molar-mass contract the "o" command was written against, kept over
// molarMass: the mass, or -1 after printing the message of the failure
// (a line end, the message, a line end).
double calculateMolarMass(std::string formula);

// The bond-class contract kept over covalentBond: the class, "error" when
// the first symbol is unknown and "0" when only the second is. Prints
// nothing.
std::string convalenti(std::string first, std::string second);

}  // namespace chemestyR
