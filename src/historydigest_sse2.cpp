// The digest two lanes to a register, with SSE2, which every x86-64
// processor has: the lanes of addStripesPlain (historydigest.cpp).
#include "historydigest.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace historydigest {

// Mixes the whole stripes of bytes into the lanes, two lanes to a register;
// returns how many bytes that took.
std::size_t addStripesSse2(Digest& digest, const unsigned char* bytes, std::size_t count) {
    __m128i lanes[4];
    for (int pair = 0; pair < 4; ++pair) {
        // Unaligned load, so the lanes need no 16-byte alignment here; the keys below are loaded
        // aligned and do need it.
        lanes[pair] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digest.lanes + 2 * pair));
    }
    const __m128i prime = _mm_set1_epi32(static_cast<int>(kScramblePrime));
    unsigned stripes = digest.stripesSinceScramble;
    std::size_t done = 0;
    // done never passes count, so the subtraction cannot wrap; a tail shorter than a stripe is
    // left unread and uncounted in the result.
    for (; count - done >= kStripe; done += kStripe) {
        for (int pair = 0; pair < 4; ++pair) {
            const __m128i data =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done + 16 * pair));
            const __m128i keyed = _mm_xor_si128(
                data, _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneKeys + 2 * pair)));
            // 0x31 brings each lane's upper 32 bits down, so the multiply gives low half times
            // high half as a full 64-bit product.
            const __m128i halves = _mm_mul_epu32(keyed, _mm_shuffle_epi32(keyed, 0x31));
            // 0x4E swaps the two 64-bit words: lane 0 adds word 1 of the data, lane 1 adds word 0.
            const __m128i neighbours = _mm_shuffle_epi32(data, 0x4E);
            lanes[pair] = _mm_add_epi64(lanes[pair], _mm_add_epi64(halves, neighbours));
        }
        // The count carries over between calls, so splitting the input at stripe boundaries does
        // not move the scrambles.
        if (++stripes == kStripesPerScramble) {
            stripes = 0;
            for (int pair = 0; pair < 4; ++pair) {
                __m128i lane = _mm_xor_si128(lanes[pair], _mm_srli_epi64(lanes[pair], 47));
                // Keys run backwards by pairs: pair 0 takes keys 6 and 7, pair 3 takes 0 and 1.
                lane = _mm_xor_si128(
                    lane,
                    _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneKeys + 6 - 2 * pair)));
                // SSE2 has no 64-bit multiply: low * prime plus (high * prime) << 32 gives the
                // product modulo 2^64.
                const __m128i low = _mm_mul_epu32(lane, prime);
                const __m128i high =
                    _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(lane, 32), prime), 32);
                lanes[pair] = _mm_add_epi64(low, high);
            }
        }
    }
    for (int pair = 0; pair < 4; ++pair) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(digest.lanes + 2 * pair), lanes[pair]);
    }
    digest.stripesSinceScramble = stripes;
    return done;
}

}  // namespace historydigest

#else

namespace historydigest {

std::size_t addStripesSse2(Digest& digest, const unsigned char* bytes, std::size_t count) {
    return addStripesPlain(digest, bytes, count);
}

}  // namespace historydigest

#endif
