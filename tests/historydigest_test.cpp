// The history's digest: its two fast paths against its rule, on bytes of
// every value across many scrambles, and the pieces the bytes come in, which
// must not change the digest.
#include "historydigest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using historydigest::Digest;
using StripeAdder = std::size_t (*)(Digest&, const unsigned char*, std::size_t);

std::vector<unsigned char> randomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(engine() >> 24);
    }
    return bytes;
}

// The lanes and the stripe count after bytes were added by add, in calls of
// at most piece bytes, each call given what the last one left.
std::vector<std::uint64_t> lanesAfter(StripeAdder add, const std::vector<unsigned char>& bytes,
                                      std::size_t piece) {
    Digest digest;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t count = std::min(piece, bytes.size() - done);
        const std::size_t taken = add(digest, bytes.data() + done, count);
        EXPECT_EQ(taken, count / historydigest::kStripe * historydigest::kStripe);
        done += taken > 0 ? taken : count;
    }
    std::vector<std::uint64_t> state(digest.lanes, digest.lanes + 8);
    state.push_back(digest.stripesSinceScramble);
    return state;
}

void expectPlainLanes(StripeAdder fast) {
    // 40 stripes and a part: two scrambles and a count of stripes after
    // them, in one call and in calls that end at every stripe.
    const std::vector<unsigned char> bytes = randomBytes(40 * 64 + 17, 64);
    for (std::size_t piece : {std::size_t{64}, std::size_t{128}, bytes.size()}) {
        EXPECT_EQ(lanesAfter(fast, bytes, piece),
                  lanesAfter(historydigest::addStripesPlain, bytes, piece))
            << "pieces of " << piece;
    }
    std::vector<unsigned char> everyByte;
    for (unsigned byte = 0; byte < 64 * 16 * 3; ++byte) {
        everyByte.push_back(static_cast<unsigned char>(255 - byte % 256));
    }
    EXPECT_EQ(lanesAfter(fast, everyByte, everyByte.size()),
              lanesAfter(historydigest::addStripesPlain, everyByte, everyByte.size()));
}

// The pair compared: historydigest::addStripesSse2 against
// historydigest::addStripesPlain.
TEST(HistoryDigestSse2, GivesTheLanesOfThePlainRule) {
    expectPlainLanes(historydigest::addStripesSse2);
}

// The pair compared: historydigest::addStripesAvx2 against
// historydigest::addStripesPlain.
TEST(HistoryDigestAvx2, GivesTheLanesOfThePlainRule) {
    if (!historydigest::haveAvx2()) {
        GTEST_SKIP() << "this processor has no AVX2: the program takes the SSE2 form";
    }
    expectPlainLanes(historydigest::addStripesAvx2);
}

// A digest does not depend on how its bytes were cut: a stripe cut between
// two pieces is held, and the bytes after the last whole stripe count too.
TEST(HistoryDigest, IsTheSameWhateverPiecesTheBytesComeIn) {
    const std::vector<unsigned char> bytes = randomBytes(3000, 7);
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    Digest whole;
    historydigest::add(whole, text, bytes.size());
    const std::uint64_t expected = historydigest::finish(whole);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{63}, std::size_t{65}, std::size_t{1000}}) {
        Digest cut;
        for (std::size_t done = 0; done < bytes.size(); done += piece) {
            historydigest::add(cut, text + done, std::min(piece, bytes.size() - done));
        }
        EXPECT_EQ(historydigest::finish(cut), expected) << "pieces of " << piece;
    }
    Digest shorter;
    historydigest::add(shorter, text, bytes.size() - 1);
    EXPECT_NE(historydigest::finish(shorter), expected);
}

}  // namespace
