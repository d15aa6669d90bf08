// The digest that tells a copy of the history file from a rewrite: 64 bits
// made for speed, in the manner of the well-known XXH3. Eight 64-bit lanes,
// each 8-byte word added to its neighbour lane and the product of its two
// halves, mixed with a key, added to its own; every 16 stripes of 64 bytes the
// lanes are scrambled by a shift, the key and a multiply. It is no defence
// against someone who forges a file to match.
//
// The rule is addStripesPlain, in historydigest.cpp; beside it, two fast
// paths that give the same lanes: addStripesSse2 (historydigest_sse2.cpp), two
// lanes at once, which every x86-64 processor has, and addStripesAvx2
// (historydigest_avx2.cpp), four lanes at once, where the processor has AVX2.
// add takes the fastest there is.
// [decision: history-copies-by-reference]
#pragma once

#include <cstddef>
#include <cstdint>

namespace historydigest {

inline constexpr std::size_t kStripe = 64;
inline constexpr unsigned kStripesPerScramble = 16;
inline constexpr std::uint32_t kScramblePrime = 0x9E3779B1U;
inline constexpr std::uint64_t kFinalPrime1 = 0x9E3779B185EBCA87ULL;
inline constexpr std::uint64_t kFinalPrime2 = 0xC2B2AE3D27D4EB4FULL;
inline constexpr std::uint64_t kFinalPrime3 = 0x165667B19E3779F9ULL;
alignas(32) inline constexpr std::uint64_t kLaneKeys[8] = {
    0xbe4ba423396cfeb8ULL, 0x1cad21f72c81017cULL, 0xdb979083e96dd4deULL, 0x1f67b3b7a4a44072ULL,
    0x78e5c0cc4ee679cbULL, 0x2172ffcc7dd05a82ULL, 0x8e2443f7744608b8ULL, 0x4c263a81e69035e0ULL};

// A digest under way. Bytes are added in pieces of any size: a stripe cut
// between two pieces is held until the next.
struct Digest {
    std::uint64_t lanes[8] = {kFinalPrime1, kFinalPrime2, kFinalPrime3, kScramblePrime,
                              kFinalPrime3, kFinalPrime2, kFinalPrime1, kScramblePrime};
    unsigned stripesSinceScramble = 0;
    unsigned char held[kStripe] = {};
    std::size_t heldCount = 0;
    std::uint64_t total = 0;
};

// The rule: mixes the whole stripes of bytes into the lanes, one lane at a
// time; returns how many bytes that took (count less its last partial
// stripe). Only the lanes and the stripes since the scramble change.
std::size_t addStripesPlain(Digest& digest, const unsigned char* bytes, std::size_t count);

// The same, two lanes to a register; the plain rule itself where the
// program was not built for SSE2.
std::size_t addStripesSse2(Digest& digest, const unsigned char* bytes, std::size_t count);

// True where the program was built for x86-64 and the processor has AVX2;
// asked of the processor once.
bool haveAvx2();

// The same, four lanes to a register; only where haveAvx2(), and the plain
// rule itself where the program was not built for x86-64.
std::size_t addStripesAvx2(Digest& digest, const unsigned char* bytes, std::size_t count);

// Adds count bytes of text to the digest, by the fastest of the three.
void add(Digest& digest, const char* text, std::size_t count);

// The digest of every byte added.
std::uint64_t finish(const Digest& digest);

}  // namespace historydigest
