// The password mapping's rule, and the choice of its fast path.
#include "passwordmap.h"

#include <array>

namespace passwordmap {

namespace {

// Each accepted byte's character; the dropped bytes' entries are never kept.
constexpr std::array<char, 256> makeCharacterOf() {
    std::array<char, 256> characterOf{};
    for (unsigned byte = 0; byte < kAcceptedBytes; ++byte) {
        characterOf[byte] = kAlphabet[byte % kAlphabetSize];
    }
    return characterOf;
}

constexpr std::array<char, 256> kCharacterOf = makeCharacterOf();

}  // namespace

std::size_t mapPlain(const unsigned char* bytes, std::size_t count, char* out) {
    std::size_t made = 0;
    // The place advances only for an accepted byte, so that the compiler
    // need not branch on a byte whose rejection (one time in six) could not
    // be predicted.
    for (std::size_t i = 0; i < count; ++i) {
        out[made] = kCharacterOf[bytes[i]];
        made += bytes[i] < kAcceptedBytes ? 1 : 0;
    }
    return made;
}

std::size_t map(const unsigned char* bytes, std::size_t count, char* out) {
    return haveSsse3() ? mapSsse3(bytes, count, out) : mapPlain(bytes, count, out);
}

}  // namespace passwordmap
