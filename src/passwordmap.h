// Random bytes to password characters: the rule, in passwordmap.cpp, and
// its fast path for x86-64 processors with SSSE3, in passwordmap_ssse3.cpp,
// which gives the same characters 16 bytes at a time. The password generator
// calls map, which takes the fast path where the processor has it.
// [decision: password-map-ssse3]
#pragma once

#include <cstddef>

namespace passwordmap {

// The characters of a password, in the order the bytes' remainders by 72
// pick them.
inline constexpr char kAlphabet[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";
inline constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;

// The bytes 0 to 215 fall on every character exactly three times; the 40
// bytes above would favour the first 40 characters and are dropped.
inline constexpr unsigned kAcceptedBytes = 256 / kAlphabetSize * kAlphabetSize;

// The rule: the characters of the accepted ones among count random bytes,
// each the character at its remainder by 72, written from out on in order;
// returns how many. A dropped byte's place is written too, and taken by the
// next accepted one: out has room for count bytes.
std::size_t mapPlain(const unsigned char* bytes, std::size_t count, char* out);

// True where the program was built for x86-64 and the processor has SSSE3;
// asked of the processor once, the one thing the generators keep for the
// run.
bool haveSsse3();

// The characters of mapPlain, 16 bytes at a time; the plain rule itself
// where haveSsse3() is false. out needs no more room than for mapPlain.
std::size_t mapSsse3(const unsigned char* bytes, std::size_t count, char* out);

// mapSsse3 where haveSsse3(), mapPlain elsewhere.
std::size_t map(const unsigned char* bytes, std::size_t count, char* out);

}  // namespace passwordmap
