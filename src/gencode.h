// Random codes of letters and digits, and random passwords. The commands
// write them to a stream a block of fixed size at a time, so that the memory
// they take does not grow with the length; the functions that return the
// whole string are for callers that want it in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "outcome.h"

namespace gencode {

enum class Reason {
    // The stream failed (standard output does after one of its writes
    // failed, and once Ctrl-C cancels the command): the writing stopped at the
    // block it refused.
    kOutputFailed,
};

// Writes label, then a code of length characters from A-Z, a-z, 0-9 drawn
// from MT19937 seeded with seed, a block at a time; nothing after label for
// a length of 0 or less. Fails only when out does.
outcome::Status<Reason> writeCode(std::ostream& out, const std::string& label, int length,
                                  std::uint32_t seed);

// The seed of a code: the time in seconds, so that two codes of one second
// agree.
std::uint32_t codeSeedNow();

// The code writeCode gives for the seed of the clock now, as a string. Empty
// for a length of 0 or less. The string is made room for whole first: throws
// std::bad_alloc or std::length_error when it cannot be, as the generators
// below do.
std::string generator(int length);

// The code writeCode gives for seed, as a string.
std::string generatorFromSeed(int length, std::uint32_t seed);

}  // namespace gencode

namespace genpassword {

enum class Reason {
    kOutputFailed,
    // The random source gave no bytes for the first block: nothing was
    // written, not even the label.
    kRandomSourceUnavailable,
    // The random source failed after the label and some characters were
    // written.
    kRandomSourceFailed,
};

// A source of random bytes: fills buffer with size bytes; false when it
// cannot give them all.
using RandomFill = bool (*)(unsigned char* buffer, std::size_t size);

// Writes label, then a password of length characters from a-z, A-Z, 0-9 and
// !@#$%^&*(), a block at a time, from the bytes that fill gives: each byte
// below 216 (three times 72) gives the character at its remainder by 72, and
// every other byte is dropped, so every character is independent and uniform
// when the bytes are. The first random bytes are had before anything is
// written. Nothing after label for a length of 0 or less.
outcome::Status<Reason> writePassword(std::ostream& out, const std::string& label, int length,
                                      RandomFill fill);

// A password of length characters from the system's cryptographic source,
// as writePassword makes it. Empty for a length of 0 or less, and when the
// source fails.
std::string generator2(int length);

// The password writePassword makes from the bytes that fill gives, as a
// string; empty when fill fails.
std::string generatorFromBytes(int length, RandomFill fill);

// The system's cryptographic source: getrandom, or the random device read in
// blocks where the system has no getrandom. False when neither gives every
// byte.
bool systemRandomBytes(unsigned char* buffer, std::size_t size);

// Reads size bytes from the device or file at path. False when it cannot be
// opened, or ends or fails before size bytes.
bool deviceRandomBytes(const char* path, unsigned char* buffer, std::size_t size);

}  // namespace genpassword
