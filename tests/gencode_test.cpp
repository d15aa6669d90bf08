// Unit tests of the generators: codes reproducible from a seed, alphabets, lengths, passwords from
// the random source.
#include "gencode.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>
#include <set>

namespace {

const std::string kCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kPasswordAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";

std::set<char> charactersOf(const std::string& text) {
    return std::set<char>(text.begin(), text.end());
}

// A code is the alphabet, in its published order, indexed by the standard
// uniform draw from MT19937: a swapped alphabet or a plain remainder of the
// engine output gives other characters.
TEST(CodeGenerator, IndexesTheAlphabetByTheUniformDrawOfTheSeededEngine) {
    for (std::uint32_t seed : {0u, 1u, 5489u, 1700000000u, 4294967295u}) {
        std::mt19937 engine(seed);
        std::uniform_int_distribution<int> index(0, 61);
        std::string expected;
        for (int i = 0; i < 64; ++i) {
            expected += kCodeAlphabet[static_cast<std::size_t>(index(engine))];
        }
        EXPECT_EQ(gencode::generatorFromSeed(64, seed), expected) << "seed " << seed;
    }
}

TEST(CodeGenerator, OneSeedGivesOneCodeAndAShorterCodeIsItsStart) {
    const std::string longer = gencode::generatorFromSeed(40, 1234u);
    EXPECT_EQ(gencode::generatorFromSeed(40, 1234u), longer);
    EXPECT_EQ(gencode::generatorFromSeed(10, 1234u), longer.substr(0, 10));
    EXPECT_NE(gencode::generatorFromSeed(40, 1235u), longer);
}

// The seed is the clock in seconds: within one second generator agrees with
// the seeded step. A second boundary in between is retried.
TEST(CodeGenerator, IsSeededWithTheTimeInSeconds) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const std::string code = gencode::generator(30);
        if (std::time(nullptr) != before) {
            continue;
        }
        EXPECT_EQ(code, gencode::generatorFromSeed(30, static_cast<std::uint32_t>(before)));
        return;
    }
    FAIL() << "the clock never stood still for one call";
}

TEST(Generators, GiveExactlyTheLengthAskedAndNothingForZeroOrLess) {
    struct Row {
        int length;
        std::size_t size;
    };
    const Row rows[] = {{1, 1}, {7, 7}, {0, 0}, {-1, 0}, {std::numeric_limits<int>::min(), 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(gencode::generator(row.length).size(), row.size) << row.length;
        EXPECT_EQ(gencode::generatorFromSeed(row.length, 99u).size(), row.size) << row.length;
        EXPECT_EQ(genpassword::generator2(row.length).size(), row.size) << row.length;
    }
}

// A long string meets every character of its alphabet and nothing else, so a
// missing, extra or mistyped character shows.
TEST(Generators, DrawFromTheWholeAlphabetAndOnlyFromIt) {
    EXPECT_EQ(charactersOf(gencode::generatorFromSeed(5000, 42u)), charactersOf(kCodeAlphabet));
    EXPECT_EQ(charactersOf(genpassword::generator2(5000)), charactersOf(kPasswordAlphabet));
}

// Passwords come from the random source, not the clock: two in one second
// differ (a chance of 72^-32 of a false failure).
TEST(PasswordGenerator, DiffersBetweenCallsInTheSameSecond) {
    EXPECT_NE(genpassword::generator2(32), genpassword::generator2(32));
}

}  // namespace
