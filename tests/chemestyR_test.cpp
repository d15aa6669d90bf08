// Unit tests of the chemistry tools: molar mass of a flat formula and the
// covalent bond class. Masses are compared as the program prints them.
#include "chemestyR.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "test_support.h"

namespace {

using testsupport::runWithConsole;

struct MassResult {
    double mass;
    std::string printed;
};

MassResult molarMass(const std::string& formula) {
    MassResult result{};
    result.printed = runWithConsole([&] { result.mass = chemestyR::calculateMolarMass(formula); });
    return result;
}

// The default stream formatting that the "o" command uses.
std::string shown(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string unsupported(const std::string& symbol) {
    return "\nErrore: l'atomo " + symbol + " non e' supportato\n";
}

TEST(MolarMass, FormulasOfSymbolsAndCounts) {
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"H2O", "18.0058"},  {"NaCl", "58.44"},         {"C6H12O6", "180.095"},
        {"Fe2O3", "159.67"}, {"H2SO4", "98.0458"},      {"O2", "31.98"},
        {"He10", "40.026"},                              // a count of two digits
        {"CO", "28"},                                    // carbon and oxygen, not cobalt
        {"UUU", "714.09"},                               // a second capital starts a new symbol
        {"H0", "0"},         {"H0000000002", "2.0158"},  // leading zeros do not make a count large
        {"", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const MassResult result = molarMass(c.formula);
        EXPECT_EQ(shown(result.mass), c.expected);
        EXPECT_EQ(result.printed, "");
    }
}

// Spot checks across the table: integer masses, the last element, and
// neighbours whose masses are out of atomic-number order.
TEST(MolarMass, SingleElementsAcrossTheTable) {
    const struct {
        const char* symbol;
        const char* expected;
    } cases[] = {
        {"H", "1.0079"},  {"Cr", "52"},     {"Tc", "98"},     {"Pm", "145"},
        {"Te", "127.6"},  {"I", "126.9"},   {"Th", "232.04"}, {"Pa", "231.04"},
        {"Bk", "247.07"}, {"Lr", "262.11"}, {"Br", "79.904"}, {"Kr", "83.798"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(shown(molarMass(c.symbol).mass), c.expected);
    }
}

TEST(MolarMass, UnsupportedSymbolsAreNamedAndGiveMinusOne) {
    const struct {
        const char* formula;
        const char* symbol;
    } cases[] = {
        {"Co", "Co"},
        {"h2o", "h"},
        {"Ca(OH)2", "("},
        {"2H2O", "2"},
        {"Abc", "Ab"},
        {"H2O H", " "},  // a blank is a symbol too
        {"Ar", "Ar"},
        {"Po", "Po"},
        {"At", "At"},
        {"Rn", "Rn"},
        {"Fr", "Fr"},
        {"Ra", "Ra"},
        {"Ac", "Ac"},
        {"NaCl\xE8", "\xE8"},
        {"Xx99999999999", "Xx"},  // the symbol is judged before its count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const MassResult result = molarMass(c.formula);
        EXPECT_EQ(result.mass, -1);
        EXPECT_EQ(result.printed, unsupported(c.symbol));
    }
}

TEST(MolarMass, ACountBeyondThirtyTwoBitsIsRefused) {
    const MassResult largest = molarMass("H2147483647");
    EXPECT_EQ(shown(largest.mass), "2.16445e+09");
    EXPECT_EQ(largest.printed, "");

    const struct {
        const char* formula;
        const char* digits;
    } cases[] = {
        {"H2147483648", "2147483648"},
        {"OH99999999999", "99999999999"},
        {"H99999999999999999999999", "99999999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const MassResult result = molarMass(c.formula);
        EXPECT_EQ(result.mass, -1);
        EXPECT_EQ(result.printed,
                  std::string("\nErrore: il numero di atomi ") + c.digits + " e' troppo grande\n");
    }
}

TEST(CovalentBond, ClassesAndUnknownSymbols) {
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"C", "H", "Puro"},
        {"H", "H", "Puro"},
        {"H", "O", "Polarizzato"},
        {"O", "H", "Polarizzato"},
        {"Na", "Cl", "Polarizzato"},  // no ionic class
        {"Fr", "Ra", "Puro"},         // known here though absent from the masses
        // Differences just either side of 0.4 as the values are stored.
        {"H", "Xe", "Puro"},
        {"N", "O", "Puro"},
        {"Kr", "Xe", "Puro"},
        {"H", "In", "Polarizzato"},
        {"H", "Sn", "Polarizzato"},
        {"In", "H", "Polarizzato"},
        // The first symbol is looked up first; the second only when it is known.
        {"Fe", "H", "error"},
        {"Fe", "Pb", "error"},
        {"na", "Cl", "error"},
        {"H ", "O", "error"},
        {"", "", "error"},
        {"H", "Fe", "0"},
        {"H", "He", "0"},
        {"H", "o", "0"},
        {"H", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        std::string result;
        const std::string printed =
            runWithConsole([&] { result = chemestyR::convalenti(c.first, c.second); });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(printed, "");
    }
}

}  // namespace
