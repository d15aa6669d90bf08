// The cipher's transformation: its rule on bytes worked out by hand, and its
// fast path against the rule on seeded data, for key lengths around the
// pattern's span, from every kind of phase, in pieces of any size.
#include "cipherxor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Byte n with key[(phase + n) mod L], the phase after the last byte given
// back; applied twice, the bytes come back.
TEST(CipherXorPlain, CombinesEachByteWithTheKeyByteOfItsPhase) {
    struct Case {
        const char* bytes;
        const char* key;
        std::size_t phase;
        std::vector<unsigned char> expected;
        std::size_t phaseAfter;
    };
    const Case cases[] = {
        // 'A' ^ 'a' = 0x20, 'B' ^ 'b' = 0x20, 'C' ^ 'a' = 0x22, ...
        {"ABCDE", "ab", 0, {0x20, 0x20, 0x22, 0x26, 0x24}, 1},
        {"ABCDE", "ab", 1, {0x23, 0x23, 0x21, 0x25, 0x27}, 0},
        {"ABC", "abc", 2, {0x22, 0x23, 0x21}, 2},
        {"", "xyz", 1, {}, 1},
        {"zz", "z", 0, {0, 0}, 0},
    };
    for (const Case& row : cases) {
        std::vector<unsigned char> bytes = bytesOf(row.bytes);
        const std::vector<unsigned char> key = bytesOf(row.key);
        EXPECT_EQ(
            cipherxor::xorPlain(bytes.data(), bytes.size(), key.data(), key.size(), row.phase),
            row.phaseAfter)
            << row.bytes << " with " << row.key << " from " << row.phase;
        EXPECT_EQ(bytes, row.expected) << row.bytes << " with " << row.key << " from " << row.phase;
        cipherxor::xorPlain(bytes.data(), bytes.size(), key.data(), key.size(), row.phase);
        EXPECT_EQ(bytes, bytesOf(row.bytes));
    }
}

// The pair compared: cipherxor::xorBlocks against cipherxor::xorPlain, on
// seeded data cut into seeded pieces (none, one byte, a whole span and more),
// the phase carried from piece to piece as the cipher carries it from block
// to block.
TEST(CipherXorBlocks, GivesTheBytesAndPhaseOfThePlainRule) {
    std::mt19937 engine(2027);
    const auto randomByte = [&engine] { return static_cast<unsigned char>(engine() >> 24); };
    const std::size_t keyLengths[] = {1, 2, 3, 5, 26, 64, 100, 255, 1000, 8191, 8192, 8193, 9000};
    for (const std::size_t keyLength : keyLengths) {
        std::string key(keyLength, '\0');
        for (char& byte : key) {
            // Never 0, so that every byte of the data changes.
            byte = static_cast<char>(randomByte() % 255 + 1);
        }
        const std::vector<unsigned char> pattern = cipherxor::repeatKey(key);
        const std::vector<unsigned char> keyBytes = bytesOf(key);
        const std::size_t span = pattern.size() - keyLength;
        for (const std::size_t phase :
             {std::size_t{0}, std::size_t{1}, keyLength / 2, keyLength - 1}) {
            if (phase >= keyLength) {
                continue;
            }
            std::vector<unsigned char> data(3 * span + 777);
            for (unsigned char& byte : data) {
                byte = randomByte();
            }
            std::vector<unsigned char> plain = data;
            std::vector<unsigned char> fast = data;
            std::size_t plainPhase = phase;
            std::size_t fastPhase = phase;
            std::size_t at = 0;
            const std::size_t pieces[] = {0, 1, span - 1, span, span + 1, 7, 2 * span + 3};
            for (std::size_t i = 0; at < data.size(); ++i) {
                std::size_t piece = i < 7 ? pieces[i] : engine() % (span + 2);
                piece = std::min(piece, data.size() - at);
                plainPhase = cipherxor::xorPlain(plain.data() + at, piece, keyBytes.data(),
                                                 keyLength, plainPhase);
                fastPhase =
                    cipherxor::xorBlocks(fast.data() + at, piece, pattern, keyLength, fastPhase);
                ASSERT_EQ(fastPhase, plainPhase)
                    << "key of " << keyLength << " from phase " << phase << ", piece " << i;
                at += piece;
            }
            EXPECT_EQ(fast, plain) << "key of " << keyLength << " from phase " << phase;
            for (std::size_t i = 0; i < data.size(); ++i) {
                ASSERT_NE(plain[i], data[i]) << "byte " << i << " left out";
            }
        }
    }
}

}  // namespace
