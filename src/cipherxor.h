// The cipher's transformation, byte n of a file combined by XOR with byte
// (n mod L) of a key of L bytes: the rule, in cipherxor.cpp, a byte at a
// time, and its fast path, in cipherxor_blocks.cpp, which XORs long runs of
// a key written out over many periods, compiled for AVX2 and for the
// baseline. Both carry the key's phase from one piece of the file to the
// next, so that a file read in blocks of any size is combined as one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cipherxor {

// The rule: combines bytes[0, count) with key[0, keyLength), bytes[0] with
// key[phase], and returns the phase for the byte after them (phase <
// keyLength, keyLength > 0).
std::size_t xorPlain(unsigned char* bytes, std::size_t count, const unsigned char* key,
                     std::size_t keyLength, std::size_t phase);

// The key written out for xorBlocks: whole periods over a few kilobytes,
// then one period more. Throws std::bad_alloc when there is no room for it.
std::vector<unsigned char> repeatKey(const std::string& key);

// What xorPlain gives, through the pattern of repeatKey of a key of
// keyLength bytes.
std::size_t xorBlocks(unsigned char* bytes, std::size_t count,
                      const std::vector<unsigned char>& pattern, std::size_t keyLength,
                      std::size_t phase);

}  // namespace cipherxor
