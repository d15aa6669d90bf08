// Unit tests of the generators: codes reproducible from a seed, alphabets, lengths, passwords from
// the random source.
#include "gencode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <streambuf>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::RefusingBuffer;
using testsupport::writeFile;

const std::string kCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kPasswordAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";

std::set<char> charactersOf(const std::string& text) {
    return std::set<char>(text.begin(), text.end());
}

// A code is the alphabet, in its published order, indexed by the standard
// uniform draw from MT19937: a swapped alphabet or a plain remainder of the
// engine output gives other characters. The engine output of seed 555849 at
// draw 106 is one of the few (four in 2^32) that the draw rejects and
// replaces by the next, so a draw that never rejects shows too. 1300
// characters take the engine's state through three updates of 624 outputs.
// The pair compared: gencode's own engine and draw against std::mt19937 and
// std::uniform_int_distribution.
TEST(CodeGenerator, IndexesTheAlphabetByTheUniformDrawOfTheSeededEngine) {
    for (std::uint32_t seed : {0u, 1u, 5489u, 1700000000u, 4294967295u, 555849u}) {
        std::mt19937 engine(seed);
        std::uniform_int_distribution<int> index(0, 61);
        std::string expected;
        for (int i = 0; i < 1300; ++i) {
            expected += kCodeAlphabet[static_cast<std::size_t>(index(engine))];
        }
        EXPECT_EQ(gencode::generatorFromSeed(1300, seed), expected) << "seed " << seed;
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

// Byte sources for the mapping: counting bytes 0, 1, 2, ... from the first
// call on, optionally after one block of bytes that are all dropped.
unsigned countingNext = 0;
int fillCalls = 0;

bool fillCounting(unsigned char* buffer, std::size_t size) {
    ++fillCalls;
    for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<unsigned char>(countingNext++);
    }
    return true;
}

bool fillDroppedThenCounting(unsigned char* buffer, std::size_t size) {
    if (fillCalls > 0) {
        return fillCounting(buffer, size);
    }
    ++fillCalls;
    for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<unsigned char>(216 + i % 40);
    }
    return true;
}

bool fillFailing(unsigned char*, std::size_t) {
    return false;
}

// Counting bytes for the first call, then a failure.
bool fillOnceThenFailing(unsigned char* buffer, std::size_t size) {
    return fillCalls == 0 && fillCounting(buffer, size);
}

// Each byte below 216 is the character at its remainder by 72, and the bytes
// 216 to 255 are dropped, not folded onto the first characters: over two
// rounds of all 256 bytes every character appears exactly six times, in
// alphabet order. A block of nothing but dropped bytes is followed by another.
TEST(PasswordGenerator, MapsEachByteBelow216ByItsRemainderAndDropsTheRest) {
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            expected += kPasswordAlphabet;
        }
    }
    for (genpassword::RandomFill fill : {fillCounting, fillDroppedThenCounting}) {
        countingNext = 0;
        fillCalls = 0;
        EXPECT_EQ(genpassword::generatorFromBytes(static_cast<int>(expected.size()), fill),
                  expected);
    }
    EXPECT_GE(fillCalls, 2);
}

// Bytes in no order, as the system gives them: every one of a long run
// falls on the character the rule gives it, or is dropped, whatever its
// neighbours, across the blocks of the source and of the output.
std::mt19937 fillEngine;
std::vector<unsigned char> filled;

bool fillFromEngine(unsigned char* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<unsigned char>(fillEngine() >> 24);
        filled.push_back(buffer[i]);
    }
    return true;
}

// The pair compared: genpassword::writePassword, through the mapping's
// fastest form, against the rule computed here byte by byte.
TEST(PasswordGenerator, MapsBytesInAnyOrderByTheSameRule) {
    for (const int length : {1, 15, 16, 17, 1000, 200000}) {
        fillEngine.seed(static_cast<std::uint32_t>(length));
        filled.clear();
        const std::string password = genpassword::generatorFromBytes(length, fillFromEngine);
        std::string expected;
        for (std::size_t i = 0; i < filled.size() && expected.size() < password.size(); ++i) {
            if (filled[i] < 216) {
                expected += kPasswordAlphabet[filled[i] % 72];
            }
        }
        EXPECT_EQ(password.size(), static_cast<std::size_t>(length));
        EXPECT_TRUE(password == expected) << "length " << length;
    }
}

// Loosely uniform, only the 72 characters, and no stretch repeated: a
// chi-square over 720,000 characters with 71 degrees of freedom averages 71
// and is beyond 200 with a chance below 1e-12, while a plain remainder of
// each byte gives about 14,000. A block of randomness used twice would repeat
// the password's start further on.
TEST(PasswordGenerator, CharactersAreUniformOverTheAlphabet) {
    constexpr int kPerCharacter = 10000;
    const std::string password =
        genpassword::generator2(static_cast<int>(kPasswordAlphabet.size()) * kPerCharacter);
    std::map<char, int> counts;
    for (char ch : password) {
        ++counts[ch];
    }
    ASSERT_EQ(charactersOf(password), charactersOf(kPasswordAlphabet));
    double chiSquare = 0;
    for (const auto& [ch, count] : counts) {
        const double difference = count - kPerCharacter;
        chiSquare += difference * difference / kPerCharacter;
    }
    EXPECT_LT(chiSquare, 200.0);
    EXPECT_EQ(password.find(password.substr(0, 32), 1), std::string::npos);
}

// A source that cannot be read is a reason of its own, never a memory
// error, so the dialogue reports the random source: before anything is
// written when the first bytes fail, after the label and the blocks made
// when a later call fails. The random device read in blocks gives every
// byte asked or fails, never fewer bytes.
class RandomSource : public testsupport::TempDirTest {};

TEST_F(RandomSource, FailsWholeWhenItCannotGiveEveryByte) {
    std::ostringstream none;
    const auto unavailable = genpassword::writePassword(none, "L: ", 8, fillFailing);
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.reason, genpassword::Reason::kRandomSourceUnavailable);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(genpassword::generatorFromBytes(8, fillFailing), "");

    std::ostringstream some;
    countingNext = 0;
    fillCalls = 0;
    const auto failed = genpassword::writePassword(some, "L: ", 1000000, fillOnceThenFailing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.reason, genpassword::Reason::kRandomSourceFailed);
    EXPECT_EQ(some.str().rfind("L: abcdef", 0), 0u);
    EXPECT_LT(some.str().size(), 1000000u);

    writeFile("ten", "0123456789");
    unsigned char buffer[11] = {};
    EXPECT_TRUE(genpassword::deviceRandomBytes("ten", buffer, 10));
    EXPECT_EQ(std::string(buffer, buffer + 10), "0123456789");
    EXPECT_FALSE(genpassword::deviceRandomBytes("ten", buffer, 11));
    EXPECT_FALSE(genpassword::deviceRandomBytes("missing", buffer, 1));
}

// The commands write in blocks; a length of several blocks gives the same
// characters as the rule draws them one by one: the engine and the random
// bytes carry over from block to block.
TEST(Generators, WrittenInBlocksTheCharactersAreThoseOfTheRule) {
    constexpr int kLength = 200003;
    std::mt19937 engine(77u);
    std::uniform_int_distribution<int> index(0, 61);
    std::string code = "L: ";
    for (int i = 0; i < kLength; ++i) {
        code += kCodeAlphabet[static_cast<std::size_t>(index(engine))];
    }
    std::ostringstream codeOut;
    EXPECT_TRUE(gencode::writeCode(codeOut, "L: ", kLength, 77u));
    EXPECT_EQ(codeOut.str(), code);

    std::string password = "L: ";
    for (unsigned byte = 0; password.size() < kLength + 3u; byte = (byte + 1) % 256) {
        if (byte < 216) {
            password += kPasswordAlphabet[byte % 72];
        }
    }
    countingNext = 0;
    fillCalls = 0;
    std::ostringstream passwordOut;
    EXPECT_TRUE(genpassword::writePassword(passwordOut, "L: ", kLength, fillCounting));
    EXPECT_EQ(passwordOut.str(), password);
}

// The largest length into a stream that fails after two blocks: the
// command stops at the block refused, writes nothing after it, and reports
// the output.
TEST(Generators, AStreamThatRefusesABlockStopsTheWriting) {
    const int kLargest = std::numeric_limits<int>::max();
    RefusingBuffer codeBuffer(200000);
    std::ostream codeOut(&codeBuffer);
    const auto code = gencode::writeCode(codeOut, "L: ", kLargest, 5u);
    ASSERT_FALSE(code);
    EXPECT_EQ(code.reason, gencode::Reason::kOutputFailed);
    EXPECT_EQ(codeBuffer.offeredAfterRefusing, 0u);

    RefusingBuffer passwordBuffer(200000);
    std::ostream passwordOut(&passwordBuffer);
    const auto password =
        genpassword::writePassword(passwordOut, "L: ", kLargest, genpassword::systemRandomBytes);
    ASSERT_FALSE(password);
    EXPECT_EQ(password.reason, genpassword::Reason::kOutputFailed);
    EXPECT_EQ(passwordBuffer.offeredAfterRefusing, 0u);
}

}  // namespace
