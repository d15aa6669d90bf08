// The digest's rule, and the choice of the fastest form of it.
#include "historydigest.h"

#include <algorithm>
#include <cstring>

namespace historydigest {

namespace {

// Copies through memcpy because add may pass bytes at any alignment; the word keeps the machine's
// byte order.
std::uint64_t wordAt(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

std::size_t addStripesPlain(Digest& digest, const unsigned char* bytes, std::size_t count) {
    std::uint64_t* lanes = digest.lanes;
    std::size_t done = 0;
    for (; count - done >= kStripe; done += kStripe) {
        for (std::size_t lane = 0; lane < 8; ++lane) {
            const std::uint64_t data = wordAt(bytes + done + 8 * lane);
            const std::uint64_t keyed = data ^ kLaneKeys[lane];
            // lane ^ 1 pairs lanes 0 and 1, 2 and 3, and so on. The product below is 0 when either
            // half of keyed is 0, so this sum still records the word.
            lanes[lane ^ 1] += data;
            lanes[lane] += (keyed & 0xFFFFFFFFU) * (keyed >> 32);
        }
        // The count lives in the digest, so scrambles fall on the same stripes however the input
        // is cut into pieces.
        if (++digest.stripesSinceScramble == kStripesPerScramble) {
            digest.stripesSinceScramble = 0;
            for (std::size_t lane = 0; lane < 8; ++lane) {
                lanes[lane] = (lanes[lane] ^ (lanes[lane] >> 47) ^ kLaneKeys[lane ^ 6]) *
                              std::uint64_t{kScramblePrime};
            }
        }
    }
    return done;
}

namespace {

std::size_t addStripesFastest(Digest& digest, const unsigned char* bytes, std::size_t count) {
    return haveAvx2() ? addStripesAvx2(digest, bytes, count) : addStripesSse2(digest, bytes, count);
}

std::uint64_t mixFinal(std::uint64_t value) {
    value = (value ^ (value >> 33)) * kFinalPrime2;
    value = (value ^ (value >> 29)) * kFinalPrime3;
    return value ^ (value >> 32);
}

}  // namespace

void add(Digest& digest, const char* text, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    digest.total += count;
    if (digest.heldCount > 0) {
        // With 60 bytes held and 10 arriving, 4 complete the stripe and the other 6 go on to the
        // code below.
        const std::size_t taken = std::min(kStripe - digest.heldCount, count);
        std::memcpy(digest.held + digest.heldCount, bytes, taken);
        digest.heldCount += taken;
        bytes += taken;
        count -= taken;
        if (digest.heldCount < kStripe) {
            return;
        }
        addStripesFastest(digest, digest.held, kStripe);
        digest.heldCount = 0;
    }
    // At most 63 bytes are left over, so the tail always fits in held.
    const std::size_t done = addStripesFastest(digest, bytes, count);
    std::memcpy(digest.held, bytes + done, count - done);
    digest.heldCount = count - done;
}

std::uint64_t finish(const Digest& digest) {
    std::uint64_t value = digest.total * kFinalPrime1;
    for (std::uint64_t lane : digest.lanes) {
        // Chaining makes the order of the lanes count. mixFinal turns 0 into 0, and the added
        // constant moves the value off it.
        value = mixFinal(value ^ lane) + kFinalPrime1;
    }
    // Only the first heldCount bytes are current; those after them may remain from an earlier
    // stripe.
    for (std::size_t i = 0; i < digest.heldCount; ++i) {
        value = mixFinal(value ^ (digest.held[i] * kFinalPrime3));
    }
    return mixFinal(value);
}

}  // namespace historydigest
