// The fast path of the password mapping: the characters of mapPlain
// (passwordmap.cpp), 16 bytes at a time, for x86-64 processors with SSSE3.
// Built for SSSE3 function by function, so that the program still runs on a
// processor without it, which takes the plain rule.
#include "passwordmap.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace passwordmap {

namespace {

// For each set of accepted bytes among 8 (bit i for byte i), the shuffle
// that moves those bytes to the front in their order, and how many they are.
struct GatherTable {
    unsigned char order[256][16];
    unsigned char count[256];
};

constexpr GatherTable makeGatherTable() {
    GatherTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned taken = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1u) != 0) {
                table.order[mask][taken++] = static_cast<unsigned char>(bit);
            }
        }
        for (unsigned rest = taken; rest < 16; ++rest) {
            table.order[mask][rest] = 0x80;  // a zero byte, written over later
        }
        table.count[mask] = static_cast<unsigned char>(taken);
    }
    return table;
}

alignas(16) constexpr GatherTable kGather = makeGatherTable();

// mapPlain 16 bytes at a time, for processors with SSSE3 (chosen when
// the program runs): each byte's character is computed from its remainder by
// 72 (a letter or digit by an offset, a symbol from a table), and the
// accepted ones of each 8 are gathered to the front by one shuffle, written
// 8 at a time. The same characters, a few times faster. A write of 8 goes
// at most to the place of the last byte read, so out needs no more room.
// [decision: password-map-ssse3]
__attribute__((target("ssse3"))) std::size_t mapSsse3Only(const unsigned char* bytes,
                                                          std::size_t count, char* out) {
    const __m128i symbols =
        _mm_setr_epi8('!', '@', '#', '$', '%', '^', '&', '*', '(', ')', 0, 0, 0, 0, 0, 0);
    const __m128i size = _mm_set1_epi8(72);
    std::size_t made = 0;
    std::size_t done = 0;
    for (; count - done >= 16; done += 16) {
        const __m128i byte = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
        const __m128i accepted = _mm_cmpeq_epi8(
            _mm_min_epu8(byte, _mm_set1_epi8(static_cast<char>(kAcceptedBytes - 1))), byte);
        const __m128i atLeast72 = _mm_cmpeq_epi8(_mm_max_epu8(byte, size), byte);
        const __m128i atLeast144 =
            _mm_cmpeq_epi8(_mm_max_epu8(byte, _mm_set1_epi8(static_cast<char>(144))), byte);
        // The remainder by 72 of an accepted byte; at most 111 for the rest.
        const __m128i index = _mm_sub_epi8(_mm_sub_epi8(byte, _mm_and_si128(atLeast72, size)),
                                           _mm_and_si128(atLeast144, size));
        // a-z from 0, A-Z from 26, 0-9 from 52, each an offset from its index.
        const __m128i upper = _mm_cmpgt_epi8(index, _mm_set1_epi8(25));
        const __m128i digit = _mm_cmpgt_epi8(index, _mm_set1_epi8(51));
        const __m128i symbol = _mm_cmpgt_epi8(index, _mm_set1_epi8(61));
        __m128i offset = _mm_set1_epi8('a');
        offset = _mm_add_epi8(offset, _mm_and_si128(upper, _mm_set1_epi8('A' - 26 - 'a')));
        offset = _mm_add_epi8(offset, _mm_and_si128(digit, _mm_set1_epi8('0' - 52 - ('A' - 26))));
        const __m128i letter = _mm_add_epi8(index, offset);
        const __m128i sign = _mm_shuffle_epi8(symbols, _mm_sub_epi8(index, _mm_set1_epi8(62)));
        const __m128i character =
            _mm_or_si128(_mm_andnot_si128(symbol, letter), _mm_and_si128(symbol, sign));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(accepted));
        for (unsigned half = 0; half < 2; ++half) {
            const unsigned eight = mask >> (8 * half) & 0xFFu;
            const __m128i from = half == 0 ? character : _mm_srli_si128(character, 8);
            const __m128i gathered = _mm_shuffle_epi8(
                from, _mm_load_si128(reinterpret_cast<const __m128i*>(kGather.order[eight])));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + made), gathered);
            made += kGather.count[eight];
        }
    }
    return made + mapPlain(bytes + done, count - done, out + made);
}

}  // namespace

bool haveSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

std::size_t mapSsse3(const unsigned char* bytes, std::size_t count, char* out) {
    return mapSsse3Only(bytes, count, out);
}

}  // namespace passwordmap

#else

namespace passwordmap {

bool haveSsse3() {
    return false;
}

std::size_t mapSsse3(const unsigned char* bytes, std::size_t count, char* out) {
    return mapPlain(bytes, count, out);
}

}  // namespace passwordmap

#endif
