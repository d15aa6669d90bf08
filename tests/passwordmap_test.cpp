// The password mapping: its rule on every byte, and its SSSE3 fast path
// against the rule on bytes of every value in any order and at every length
// around its 16-byte steps.
#include "passwordmap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";

std::string mapped(std::size_t (*map)(const unsigned char*, std::size_t, char*),
                   const std::vector<unsigned char>& bytes) {
    std::string out(bytes.size(), '?');
    out.resize(map(bytes.data(), bytes.size(), out.data()));
    return out;
}

// Each byte below 216 is the character at its remainder by 72; the bytes
// from 216 up are dropped, wherever they stand, and leave nothing behind
// (their table entries are NUL bytes, which must never reach a password).
TEST(PasswordMapPlain, KeepsEachByteBelow216AsItsRemainderAndDropsTheRest) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::string characters;
    };
    std::vector<unsigned char> everyByte;
    for (unsigned byte = 0; byte < 256; ++byte) {
        everyByte.push_back(static_cast<unsigned char>(byte));
    }
    const Case cases[] = {
        {"every byte in order", everyByte, kAlphabet + kAlphabet + kAlphabet},
        {"only dropped bytes", {216, 230, 255}, ""},
        {"dropped bytes around kept ones",
         {255, 0, 216, 71, 215, 217},
         "a)" + kAlphabet.substr(71)},
        {"the last byte dropped", {72, 144, 216}, "aa"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mapped(passwordmap::mapPlain, c.bytes), c.characters);
    }
}

// The pair compared: passwordmap::mapSsse3 against passwordmap::mapPlain.
TEST(PasswordMapSsse3, GivesTheCharactersOfThePlainRule) {
    if (!passwordmap::haveSsse3()) {
        GTEST_SKIP() << "this processor has no SSSE3: the program takes the plain rule";
    }
    std::mt19937 engine(216);
    for (std::size_t length = 0; length <= 70; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::vector<unsigned char> bytes(length);
            for (unsigned char& byte : bytes) {
                byte = static_cast<unsigned char>(engine() >> 24);
            }
            EXPECT_EQ(mapped(passwordmap::mapSsse3, bytes), mapped(passwordmap::mapPlain, bytes))
                << "length " << length;
        }
    }
    std::vector<unsigned char> everyByteTwice;
    for (unsigned byte = 0; byte < 512; ++byte) {
        everyByteTwice.push_back(static_cast<unsigned char>(byte % 256));
    }
    EXPECT_EQ(mapped(passwordmap::mapSsse3, everyByteTwice),
              mapped(passwordmap::mapPlain, everyByteTwice));
}

}  // namespace
