// Unit tests of the chemistry tools: molar mass of a flat formula and the
// covalent bond class, each a result or a reason, and the two functions kept
// under their documented contracts. Masses are compared as the program
// prints them.
#include "chemestyR.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using chemestyR::Reason;
using testsupport::runWithConsole;

// The default stream formatting that the "o" command uses.
std::string shown(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The mass as the "o" command shows it, checking that the tool printed
// nothing and succeeded.
std::string shownMass(const std::string& formula) {
    outcome::Result<double, Reason> mass;
    const std::string printed = runWithConsole([&] { mass = chemestyR::molarMass(formula); });
    EXPECT_EQ(printed, "");
    if (!mass) {
        ADD_FAILURE() << "refused";
        return "";
    }
    return shown(*mass.value);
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
        EXPECT_EQ(shownMass(c.formula), c.expected);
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
        EXPECT_EQ(shownMass(c.symbol), c.expected);
    }
}

struct Refusal {
    const char* formula;
    Reason reason;
    const char* culprit;
};

void expectRefusals(const std::vector<Refusal>& refusals) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.formula);
        std::string culprit = "untouched";
        outcome::Result<double, Reason> mass;
        const std::string printed =
            runWithConsole([&] { mass = chemestyR::molarMass(r.formula, &culprit); });
        ASSERT_FALSE(mass.ok()) << *mass.value;
        EXPECT_EQ(mass.reason, r.reason);
        EXPECT_EQ(culprit, r.culprit);
        EXPECT_EQ(printed, "");
    }
}

TEST(MolarMass, UnsupportedSymbolsAreNamed) {
    expectRefusals({
        {"Co", Reason::unsupportedAtom, "Co"},
        {"h2o", Reason::unsupportedAtom, "h"},
        {"Ca(OH)2", Reason::unsupportedAtom, "("},
        {"2H2O", Reason::unsupportedAtom, "2"},
        {"Abc", Reason::unsupportedAtom, "Ab"},
        {"H2O H", Reason::unsupportedAtom, " "},  // a blank is a symbol too
        {"Ar", Reason::unsupportedAtom, "Ar"},
        {"Po", Reason::unsupportedAtom, "Po"},
        {"At", Reason::unsupportedAtom, "At"},
        {"Rn", Reason::unsupportedAtom, "Rn"},
        {"Fr", Reason::unsupportedAtom, "Fr"},
        {"Ra", Reason::unsupportedAtom, "Ra"},
        {"Ac", Reason::unsupportedAtom, "Ac"},
        {"NaCl\xE8", Reason::unsupportedAtom, "\xE8"},
        {"Xx99999999999", Reason::unsupportedAtom, "Xx"},  // the symbol is judged before its count
    });
}

TEST(MolarMass, ACountBeyondThirtyTwoBitsIsRefused) {
    EXPECT_EQ(shownMass("H2147483647"), "2.16445e+09");
    expectRefusals({
        {"H2147483648", Reason::countTooLarge, "2147483648"},
        {"OH99999999999", Reason::countTooLarge, "99999999999"},
        {"H99999999999999999999999", Reason::countTooLarge, "99999999999999999999999"},
        // The first refused term is the one named.
        {"H99999999999Xx", Reason::countTooLarge, "99999999999"},
    });
}

TEST(MolarMass, NoCulpritNeedBeAskedFor) {
    const outcome::Result<double, Reason> mass = chemestyR::molarMass("Co");
    ASSERT_FALSE(mass.ok());
    EXPECT_EQ(mass.reason, Reason::unsupportedAtom);
}

// The name and contract the "o" command was written against: the mass, or
// -1 after the message, a line end before and after it.
TEST(CalculateMolarMass, GivesTheMassOrMinusOneAfterTheMessage) {
    const struct {
        const char* formula;
        double mass;
        const char* printed;
    } cases[] = {
        {"H2O", 18.0058, ""},
        {"", 0, ""},
        {"Co", -1, "\nErrore: l'atomo Co non e' supportato\n"},
        {"H2147483648", -1, "\nErrore: il numero di atomi 2147483648 e' troppo grande\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        double mass = 0;
        const std::string printed =
            runWithConsole([&] { mass = chemestyR::calculateMolarMass(c.formula); });
        EXPECT_EQ(shown(mass), shown(c.mass));
        EXPECT_EQ(printed, c.printed);
    }
}

struct Bond {
    const char* first;
    const char* second;
    outcome::Result<std::string, Reason> expected;
};

outcome::Result<std::string, Reason> bondClass(const char* name) {
    return outcome::success<Reason>(std::string(name));
}

outcome::Result<std::string, Reason> refused(Reason reason) {
    return outcome::failure<std::string>(reason);
}

TEST(CovalentBond, ClassesAndUnknownSymbols) {
    const Bond cases[] = {
        {"C", "H", bondClass("Puro")},
        {"H", "H", bondClass("Puro")},
        {"H", "O", bondClass("Polarizzato")},
        {"O", "H", bondClass("Polarizzato")},
        {"Na", "Cl", bondClass("Polarizzato")},  // no ionic class
        {"Fr", "Ra", bondClass("Puro")},         // known here though absent from the masses
        // Every pair whose difference is exactly 0.40 is pure, whichever way
        // its doubles round (H-In and H-Sn came out above 0.4, the others
        // below); the pairs at 0.39 and 0.41 fall either side.
        {"H", "Xe", bondClass("Puro")},
        {"N", "O", bondClass("Puro")},
        {"Kr", "Xe", bondClass("Puro")},
        {"Al", "Ge", bondClass("Puro")},
        {"S", "As", bondClass("Puro")},
        {"H", "In", bondClass("Puro")},
        {"H", "Sn", bondClass("Puro")},
        {"In", "H", bondClass("Puro")},
        {"H", "Ga", bondClass("Puro")},
        {"P", "Sn", bondClass("Puro")},
        {"Mg", "Ra", bondClass("Polarizzato")},
        {"C", "Br", bondClass("Polarizzato")},
        {"Xe", "P", bondClass("Polarizzato")},
        {"Se", "Br", bondClass("Polarizzato")},
        // The first symbol is looked up first; the second only when it is known.
        {"Fe", "H", refused(Reason::firstElementUnknown)},
        {"Fe", "Pb", refused(Reason::firstElementUnknown)},
        {"na", "Cl", refused(Reason::firstElementUnknown)},
        {"H ", "O", refused(Reason::firstElementUnknown)},
        {"", "", refused(Reason::firstElementUnknown)},
        {"H", "Fe", refused(Reason::secondElementUnknown)},
        {"H", "He", refused(Reason::secondElementUnknown)},
        {"H", "o", refused(Reason::secondElementUnknown)},
        {"H", "", refused(Reason::secondElementUnknown)},
    };
    for (const Bond& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        outcome::Result<std::string, Reason> bond;
        const std::string printed =
            runWithConsole([&] { bond = chemestyR::covalentBond(c.first, c.second); });
        EXPECT_EQ(printed, "");
        ASSERT_EQ(bond.ok(), c.expected.ok());
        if (bond) {
            EXPECT_EQ(*bond.value, *c.expected.value);
        } else {
            EXPECT_EQ(bond.reason, c.expected.reason);
        }
    }
}

// The bond-class contract kept under its name: the class, or the sentinel
// words "error" (first symbol unknown) and "0" (only the second).
TEST(Convalenti, TurnsEachReasonIntoItsSentinelWord) {
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"C", "H", "Puro"},
        {"H", "O", "Polarizzato"},
        {"Fe", "H", "error"},
        {"H", "Fe", "0"},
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
