// Random codes of letters and digits, and random passwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gencode {

// A code of length characters from A-Z, a-z, 0-9, drawn from MT19937 seeded
// with the time in seconds: two calls in one second agree. Empty for a length
// of 0 or less. Throws std::bad_alloc or std::length_error when the string
// cannot be allocated.
std::string generator(int length);

// The code that generator gives when the clock reads seed; throws as
// generator does.
std::string generatorFromSeed(int length, std::uint32_t seed);

}  // namespace gencode

namespace genpassword {

// A source of random bytes: fills buffer with size bytes or throws.
using RandomFill = void (*)(unsigned char* buffer, std::size_t size);

// A password of length characters from a-z, A-Z, 0-9 and !@#$%^&*(), each
// independent and uniform, drawn from the system's cryptographic source.
// Empty for a length of 0 or less. Throws std::bad_alloc or std::length_error
// when the string cannot be allocated, and std::system_error when the random
// source cannot be read.
std::string generator2(int length);

// The password that generator2 makes from the bytes that fill gives, drawn
// in blocks: each byte below 216 (three times 72) gives the character at its
// remainder by 72, and every other byte is dropped. Throws what fill throws.
std::string generatorFromBytes(int length, RandomFill fill);

// The system's cryptographic source: getrandom, or the random device read in
// blocks where the system has no getrandom. Throws std::system_error when
// neither gives the bytes.
void systemRandomBytes(unsigned char* buffer, std::size_t size);

// Reads size bytes from the device or file at path. Throws std::system_error
// when it cannot be opened, or ends or fails before size bytes.
void deviceRandomBytes(const char* path, unsigned char* buffer, std::size_t size);

}  // namespace genpassword
