// Element tables, molar mass and covalent bond class; and, over the two tools,
// the two functions under the names and contracts the program's design gives
// them (-1 after a printed message, sentinel words).
//
// The molar-mass scanner reads a flat formula: each symbol is one character of
// any kind, plus at most one lower-case letter, followed by an optional run of
// digits as its count. There is no grouping, so anything else ends up as a
// symbol that the table does not hold and is reported as unsupported.
#include "chemestyR.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "console.h"
#include "messages.h"

namespace chemestyR {

namespace {

// Atomic masses as single-precision values. Ar, Co, Po, At, Rn, Fr, Ra and Ac
// are deliberately absent: formulas with them are refused.
const std::map<std::string, float>& elementMasses() {
    static const std::map<std::string, float> masses = {
        {"H", 1.0079f},  {"He", 4.0026f}, {"Li", 6.941f},  {"Be", 9.01f},   {"B", 10.81f},
        {"C", 12.01f},   {"N", 14.01f},   {"O", 15.99f},   {"F", 18.99f},   {"Ne", 20.18f},
        {"Na", 22.99f},  {"Mg", 24.31f},  {"Al", 26.98f},  {"Si", 28.09f},  {"P", 30.97f},
        {"S", 32.07f},   {"Cl", 35.45f},  {"K", 39.1f},    {"Ca", 40.08f},  {"Sc", 44.96f},
        {"Ti", 47.87f},  {"V", 50.94f},   {"Cr", 52.0f},   {"Mn", 54.98f},  {"Fe", 55.85f},
        {"Ni", 58.69f},  {"Cu", 63.55f},  {"Zn", 65.39f},  {"Ga", 69.72f},  {"Ge", 72.63f},
        {"As", 74.92f},  {"Se", 78.96f},  {"Br", 79.904f}, {"Kr", 83.798f}, {"Rb", 85.468f},
        {"Sr", 87.62f},  {"Y", 88.906f},  {"Zr", 91.224f}, {"Nb", 92.906f}, {"Mo", 95.94f},
        {"Tc", 98.0f},   {"Ru", 101.07f}, {"Rh", 102.91f}, {"Pd", 106.42f}, {"Ag", 107.87f},
        {"Cd", 112.41f}, {"In", 114.82f}, {"Sn", 118.71f}, {"Sb", 121.76f}, {"Te", 127.6f},
        {"I", 126.9f},   {"Xe", 131.29f}, {"Cs", 132.91f}, {"Ba", 137.33f}, {"La", 138.91f},
        {"Ce", 140.12f}, {"Pr", 140.91f}, {"Nd", 144.24f}, {"Pm", 145.0f},  {"Sm", 150.36f},
        {"Eu", 151.96f}, {"Gd", 157.25f}, {"Tb", 158.93f}, {"Dy", 162.5f},  {"Ho", 164.93f},
        {"Er", 167.26f}, {"Tm", 168.93f}, {"Yb", 173.05f}, {"Lu", 174.97f}, {"Hf", 178.49f},
        {"Ta", 180.95f}, {"W", 183.84f},  {"Re", 186.21f}, {"Os", 190.23f}, {"Ir", 192.22f},
        {"Pt", 195.08f}, {"Au", 196.97f}, {"Hg", 200.59f}, {"Tl", 204.38f}, {"Pb", 207.2f},
        {"Bi", 208.98f}, {"Th", 232.04f}, {"Pa", 231.04f}, {"U", 238.03f},  {"Np", 237.05f},
        {"Pu", 244.06f}, {"Am", 243.06f}, {"Cm", 247.07f}, {"Bk", 247.07f}, {"Cf", 251.08f},
        {"Es", 252.08f}, {"Fm", 257.1f},  {"Md", 258.1f},  {"No", 259.1f},  {"Lr", 262.11f},
    };
    return masses;
}

// Pauling electronegativities of the elements the bond command knows.
const std::map<std::string, double>& electronegativities() {
    static const std::map<std::string, double> values = {
        {"H", 2.2},   {"Li", 0.98}, {"Be", 1.57}, {"Na", 0.93}, {"Mg", 1.31}, {"K", 0.82},
        {"Ca", 1.0},  {"Rb", 0.82}, {"Sr", 0.95}, {"Cs", 0.79}, {"Ba", 0.89}, {"Fr", 0.7},
        {"Ra", 0.9},  {"B", 2.04},  {"C", 2.55},  {"N", 3.04},  {"O", 3.44},  {"F", 3.98},
        {"Al", 1.61}, {"Si", 1.9},  {"P", 2.19},  {"S", 2.58},  {"Cl", 3.16}, {"Ga", 1.81},
        {"Ge", 2.01}, {"As", 2.18}, {"Se", 2.55}, {"Br", 2.96}, {"Kr", 3.0},  {"In", 1.8},
        {"Sn", 1.8},  {"Sb", 2.05}, {"Te", 2.1},  {"I", 2.66},  {"Xe", 2.6},
    };
    return values;
}

// Up to this electronegativity difference, in hundredths, a bond counts as
// pure: the table's values have two places, so their differences are whole
// hundredths, compared exactly; a difference of exactly 0.40 is pure for
// every pair alike.
constexpr long kPureBondLimitHundredths = 40;

// A table value in whole hundredths: within far less than half a hundredth
// of value * 100, which rounds to it.
long hundredths(double value) {
    return std::lround(value * 100);
}

constexpr std::int64_t kLargestCount = std::numeric_limits<std::int32_t>::max();

bool isLowerLetter(char ch) {
    return ch >= 'a' && ch <= 'z';
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The value of a run of decimal digits, accumulated in a wider type so that
// no step can overflow. Failure: countTooLarge beyond the largest count.
// [decision: formula-count-31-bits]
outcome::Result<std::int64_t, Reason> countOf(const std::string& digits) {
    std::int64_t count = 0;
    for (char ch : digits) {
        count = count * 10 + (ch - '0');
        if (count > kLargestCount) {
            return outcome::failure<std::int64_t>(Reason::countTooLarge);
        }
    }
    return outcome::success<Reason>(count);
}

}  // namespace

outcome::Result<double, Reason> molarMass(const std::string& formula, std::string* culprit) {
    const auto refuse = [culprit](Reason reason, const std::string& part) {
        if (culprit != nullptr) {
            *culprit = part;
        }
        return outcome::failure<double>(reason);
    };
    const std::map<std::string, float>& masses = elementMasses();
    double total = 0.0;
    std::size_t pos = 0;
    while (pos < formula.size()) {
        // Symbol: one character of any kind, then at most one lower-case letter.
        std::string symbol(1, formula[pos++]);
        if (pos < formula.size() && isLowerLetter(formula[pos])) {
            symbol += formula[pos++];
        }
        // Count: the whole run of digits that follows, if any.
        const std::size_t digitsStart = pos;
        while (pos < formula.size() && isDigit(formula[pos])) {
            ++pos;
        }
        const std::string digits = formula.substr(digitsStart, pos - digitsStart);

        const auto element = masses.find(symbol);
        if (element == masses.end()) {
            return refuse(Reason::unsupportedAtom, symbol);
        }
        if (digits.empty()) {
            total += static_cast<double>(element->second);
            continue;
        }
        const outcome::Result<std::int64_t, Reason> count = countOf(digits);
        if (!count) {
            return refuse(count.reason, digits);
        }
        // The product is formed in single precision on purpose: results are
        // those of the float table, not of more precise masses.
        total += static_cast<double>(static_cast<float>(*count.value) * element->second);
    }
    return outcome::success<Reason>(total);
}

outcome::Result<std::string, Reason> covalentBond(const std::string& first,
                                                  const std::string& second) {
    const std::map<std::string, double>& table = electronegativities();
    const auto firstElement = table.find(first);
    if (firstElement == table.end()) {
        return outcome::failure<std::string>(Reason::firstElementUnknown);
    }
    const auto secondElement = table.find(second);
    if (secondElement == table.end()) {
        return outcome::failure<std::string>(Reason::secondElementUnknown);
    }
    const long difference =
        std::labs(hundredths(firstElement->second) - hundredths(secondElement->second));
    return outcome::success<Reason>(
        std::string(difference <= kPureBondLimitHundredths ? "Puro" : "Polarizzato"));
}

// The one tool of the module that prints, because its contract says it
// does; the "o" command calls molarMass and prints the same message.
double calculateMolarMass(std::string formula) {
    std::string culprit;
    const outcome::Result<double, Reason> mass = molarMass(formula, &culprit);
    if (mass) {
        return *mass.value;
    }
    console::printMessage(messages::text(mass.reason, culprit));
    return -1;
}

std::string convalenti(std::string first, std::string second) {
    const outcome::Result<std::string, Reason> bond = covalentBond(first, second);
    if (bond) {
        return *bond.value;
    }
    return bond.reason == Reason::firstElementUnknown ? "error" : "0";
}

}  // namespace chemestyR
