// The digest four lanes to a register, for x86-64 processors with AVX2
// (chosen when the program runs): the lanes of addStripesPlain
// (historydigest.cpp), twice as fast as the SSE2 form. Built for AVX2
// function by function, so that the program still runs on a processor
// without it.
#include "historydigest.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace historydigest {

namespace {

// The keys of the scramble, lane by lane: lane i takes the key of lane i^6.
alignas(32) constexpr std::uint64_t kScrambleKeys[8] = {kLaneKeys[6], kLaneKeys[7], kLaneKeys[4],
                                                        kLaneKeys[5], kLaneKeys[2], kLaneKeys[3],
                                                        kLaneKeys[0], kLaneKeys[1]};

__attribute__((target("avx2"))) std::size_t addStripesAvx2Only(Digest& digest,
                                                               const unsigned char* bytes,
                                                               std::size_t count) {
    __m256i lanes[2];
    for (int half = 0; half < 2; ++half) {
        lanes[half] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digest.lanes + 4 * half));
    }
    const __m256i prime = _mm256_set1_epi32(static_cast<int>(kScramblePrime));
    unsigned stripes = digest.stripesSinceScramble;
    std::size_t done = 0;
    for (; count - done >= kStripe; done += kStripe) {
        for (int half = 0; half < 2; ++half) {
            const __m256i data =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + done + 32 * half));
            const __m256i keyed = _mm256_xor_si256(
                data, _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneKeys + 4 * half)));
            const __m256i halves = _mm256_mul_epu32(keyed, _mm256_shuffle_epi32(keyed, 0x31));
            const __m256i neighbours = _mm256_shuffle_epi32(data, 0x4E);
            lanes[half] = _mm256_add_epi64(lanes[half], _mm256_add_epi64(halves, neighbours));
        }
        if (++stripes == kStripesPerScramble) {
            stripes = 0;
            for (int half = 0; half < 2; ++half) {
                __m256i lane = _mm256_xor_si256(lanes[half], _mm256_srli_epi64(lanes[half], 47));
                lane = _mm256_xor_si256(
                    lane,
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(kScrambleKeys + 4 * half)));
                const __m256i low = _mm256_mul_epu32(lane, prime);
                const __m256i high =
                    _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(lane, 32), prime), 32);
                lanes[half] = _mm256_add_epi64(low, high);
            }
        }
    }
    for (int half = 0; half < 2; ++half) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(digest.lanes + 4 * half), lanes[half]);
    }
    digest.stripesSinceScramble = stripes;
    return done;
}

}  // namespace

bool haveAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

std::size_t addStripesAvx2(Digest& digest, const unsigned char* bytes, std::size_t count) {
    return addStripesAvx2Only(digest, bytes, count);
}

}  // namespace historydigest

#else

namespace historydigest {

bool haveAvx2() {
    return false;
}

std::size_t addStripesAvx2(Digest& digest, const unsigned char* bytes, std::size_t count) {
    return addStripesPlain(digest, bytes, count);
}

}  // namespace historydigest

#endif
