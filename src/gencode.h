// Random codes of letters and digits, and random passwords.
#pragma once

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

// A password of length characters from a-z, A-Z, 0-9 and !@#$%^&*(), each
// drawn from the platform's cryptographic random source. Empty for a length
// of 0 or less. Throws a std::exception when the string cannot be allocated
// or the random source cannot be read.
std::string generator2(int length);

}  // namespace genpassword
