// The fast path of the cipher's rule (cipherxor.cpp): the key written out
// over many periods, so that a block is XORed in long runs with no modulo
// and no branch, which the compiler turns into vector XORs.
// [decision: cipher-block-avx2]
#include <cstddef>

#include "cipherxor.h"

// The XOR loop is compiled twice on x86-64, for AVX2 and for the baseline, and
// the loader picks the one the processor runs: the binary still runs on any
// x86-64 and builds anywhere else with the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CIPHERXOR_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define CIPHERXOR_VERSIONS
#endif

namespace cipherxor {

namespace {

// Plain byte-wise XOR of two buffers: no modulo and no branch, so the
// compiler turns it into vector XORs of the widest kind each version allows.
CIPHERXOR_VERSIONS
void xorRun(unsigned char* bytes, const unsigned char* keyBytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= keyBytes[i];
    }
}

}  // namespace

// The key written out over whole key periods, at least a few kilobytes so a
// run of XORs is long, yet small enough to stay in the first-level cache
// beside the block; one more key length follows, so that a run may start at
// any phase. XORing a run of span = size - L bytes from phase p uses the
// pattern's bytes [p, p + span) and leaves the phase where it was.
std::vector<unsigned char> repeatKey(const std::string& key) {
    constexpr std::size_t kMinimumSpan = 8 * 1024;
    const std::size_t span = (kMinimumSpan + key.size() - 1) / key.size() * key.size();
    std::vector<unsigned char> pattern;
    pattern.reserve(span + key.size());
    while (pattern.size() < span + key.size()) {
        pattern.insert(pattern.end(), key.begin(), key.end());
    }
    return pattern;
}

std::size_t xorBlocks(unsigned char* bytes, std::size_t count,
                      const std::vector<unsigned char>& pattern, std::size_t keyLength,
                      std::size_t phase) {
    const std::size_t span = pattern.size() - keyLength;
    const unsigned char* keyBytes = pattern.data() + phase;
    for (; count >= span; count -= span, bytes += span) {
        xorRun(bytes, keyBytes, span);
    }
    xorRun(bytes, keyBytes, count);
    return (phase + count) % keyLength;
}

}  // namespace cipherxor
