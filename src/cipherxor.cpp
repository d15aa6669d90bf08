// The cipher's rule, a byte at a time (cipherxor.h); the cipher itself takes
// the fast path in cipherxor_blocks.cpp, which a test compares with this.
#include "cipherxor.h"

namespace cipherxor {

std::size_t xorPlain(unsigned char* bytes, std::size_t count, const unsigned char* key,
                     std::size_t keyLength, std::size_t phase) {
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= key[phase];
        phase = phase + 1 == keyLength ? 0 : phase + 1;
    }
    return phase;
}

}  // namespace cipherxor
