// Code and password generators. Each call builds its alphabet and its random
// source and keeps nothing afterwards.
//
// The code is seeded with the time in seconds on purpose (two codes of one
// second agree); the password draws every character from the system's
// cryptographic source, since a 32-bit seed would let an attacker try every
// password that could have been made. That source is read in blocks: one
// system call per tens of KiB instead of one random-device call per character.
#include "gencode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <random>
#include <system_error>
#include <vector>

#if __has_include(<sys/random.h>)
#include <sys/random.h>
#define ZENTROCALC_HAVE_GETRANDOM 1
#endif

namespace {

const char kCodeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kPasswordAlphabet[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";

constexpr std::uint32_t kCodeAlphabetSize = sizeof kCodeAlphabet - 1;
constexpr unsigned kPasswordAlphabetSize = sizeof kPasswordAlphabet - 1;

// The bytes 0 to 215 fall on every password character exactly three times;
// the 40 bytes above would favour the first 40 characters and are dropped.
constexpr unsigned kAcceptedBytes = 256 / kPasswordAlphabetSize * kPasswordAlphabetSize;

// The most random bytes asked for at once.
constexpr std::size_t kRandomBlock = 64 * 1024;

// MT19937: the standard library's Mersenne Twister with the published
// parameters of std::mt19937, its state kept in 32-bit words. std::mt19937
// keeps it in uint_fast32_t, 64 bits wide on common 64-bit systems, where the
// compiler cannot vectorise the state update; the outputs are the same, since
// the engine computes modulo 2^32 either way.
using CodeEngine =
    std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0dfU, 11, 0xffffffffU, 7,
                                 0x9d2c5680U, 15, 0xefc60000U, 18, 1812433253U>;

// An index from 0 to 61, uniform, as std::uniform_int_distribution<int>(0, 61)
// draws it from a 32-bit engine. Written out where the standard library is
// known to draw it this way (the high half of engine output times 62,
// rejecting the rare outputs whose low half falls below 2^32 mod 62), so that
// the compiler can inline it: the same indexes from the same engine calls.
std::size_t codeIndex(CodeEngine& engine) {
#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 12
    constexpr std::uint32_t kThreshold =
        static_cast<std::uint32_t>((std::uint64_t{1} << 32) % kCodeAlphabetSize);
    std::uint64_t product = std::uint64_t{engine()} * kCodeAlphabetSize;
    while (static_cast<std::uint32_t>(product) < kThreshold) {
        product = std::uint64_t{engine()} * kCodeAlphabetSize;
    }
    return static_cast<std::size_t>(product >> 32);
#else
    std::uniform_int_distribution<int> index(0, static_cast<int>(kCodeAlphabetSize) - 1);
    return static_cast<std::size_t>(index(engine));
#endif
}

[[noreturn]] void throwRandomFailure(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

namespace gencode {

std::string generator(int length) {
    // A time before the epoch or a failed clock (-1) still reduces modulo
    // 2^32: conversion to an unsigned type is defined for every value.
    return generatorFromSeed(length, static_cast<std::uint32_t>(std::time(nullptr)));
}

// The string is allocated whole first: a length that cannot be allocated
// fails at once, before any draw, and never needs twice its size while
// growing.
std::string generatorFromSeed(int length, std::uint32_t seed) {
    if (length <= 0) {
        return "";
    }
    std::string code(static_cast<std::size_t>(length), '\0');
    CodeEngine engine(seed);
    for (char& ch : code) {
        ch = kCodeAlphabet[codeIndex(engine)];
    }
    return code;
}

}  // namespace gencode

namespace genpassword {

std::string generator2(int length) {
    return generatorFromBytes(length, systemRandomBytes);
}

std::string generatorFromBytes(int length, RandomFill fill) {
    if (length <= 0) {
        return "";
    }
    const std::size_t size = static_cast<std::size_t>(length);
    std::string password(size, '\0');
    std::array<char, 256> characterOf{};
    for (unsigned byte = 0; byte < kAcceptedBytes; ++byte) {
        characterOf[byte] = kPasswordAlphabet[byte % kPasswordAlphabetSize];
    }
    // Enough bytes for the characters still missing, with a margin for the
    // dropped ones (about one in six), and never more than one block.
    const auto bytesFor = [](std::size_t missing) {
        return std::min(kRandomBlock, missing + missing / 4 + 16);
    };
    std::vector<unsigned char> block(bytesFor(size));
    std::size_t done = 0;
    while (done < size) {
        const std::size_t count = bytesFor(size - done);
        fill(block.data(), count);
        // Every byte is written to the next place, and the place advances
        // only for an accepted byte, so that the compiler need not branch on
        // a byte whose rejection (one time in six) could not be predicted.
        for (std::size_t i = 0; i < count && done < size; ++i) {
            const unsigned char byte = block[i];
            password[done] = characterOf[byte];
            done += byte < kAcceptedBytes ? 1 : 0;
        }
    }
    return password;
}

void systemRandomBytes(unsigned char* buffer, std::size_t size) {
#ifdef ZENTROCALC_HAVE_GETRANDOM
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(buffer + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
            // A kernel without the call, or a sandbox that forbids it.
            deviceRandomBytes("/dev/urandom", buffer + done, size - done);
            return;
        } else {
            throwRandomFailure(got < 0 ? errno : EIO, "getrandom");
        }
    }
#else
    deviceRandomBytes("/dev/urandom", buffer, size);
#endif
}

void deviceRandomBytes(const char* path, unsigned char* buffer, std::size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwRandomFailure(errno, path);
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer + done, size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // An end before size bytes is a failure too: never fewer bytes.
            const int error = got < 0 ? errno : EIO;
            close(fd);
            throwRandomFailure(error, path);
        }
    }
    close(fd);
}

}  // namespace genpassword
