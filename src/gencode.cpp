// Code and password generators. Each call builds its random source and keeps
// nothing afterwards. A password's bytes become characters
// by the mapping of passwordmap.h, whose fast path asks the processor once
// per run whether it has SSSE3.
//
// The code is seeded with the time in seconds on purpose (two codes of one
// second agree); the password draws every character from the system's
// cryptographic source, since a 32-bit seed would let an attacker try every
// password that could have been made. That source is read in blocks: one
// system call per tens of KiB instead of one random-device call per character.
// Both are written out a block of fixed size at a time, the engine or the
// random bytes carried from one block to the next, so that a block boundary
// changes no character.
// [decision: password-random-source]
#include "gencode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <random>
#include <streambuf>
#include <utility>

#include "passwordmap.h"

#if __has_include(<sys/random.h>)
#include <sys/random.h>
#define ZENTROCALC_HAVE_GETRANDOM 1
#endif

namespace {

const char kCodeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

constexpr std::uint32_t kCodeAlphabetSize = sizeof kCodeAlphabet - 1;

// The most random bytes asked for at once.
constexpr std::size_t kRandomBlock = 64 * 1024;

// The characters written to the stream at once.
constexpr std::size_t kOutputBlock = 64 * 1024;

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

// Writes a block to out; false once out has failed.
bool emit(std::ostream& out, const char* block, std::size_t size) {
    out.write(block, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool emit(std::ostream& out, const std::string& text) {
    return emit(out, text.data(), text.size());
}

// A stream buffer that appends to a string made room for beforehand, so
// that a whole code or password is built in place, with no growing copies.
struct StringBuffer : std::streambuf {
    std::string text;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        text.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }
};

// The string of length characters a writer gives, or empty when it failed.
template <typename Write>
std::string asString(int length, Write write) {
    StringBuffer buffer;
    buffer.text.reserve(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::ostream out(&buffer);
    return write(out) ? std::move(buffer.text) : std::string();
}

}  // namespace

namespace gencode {

std::uint32_t codeSeedNow() {
    // A time before the epoch or a failed clock (-1) still reduces modulo
    // 2^32: conversion to an unsigned type is defined for every value.
    return static_cast<std::uint32_t>(std::time(nullptr));
}

std::string generator(int length) {
    return generatorFromSeed(length, codeSeedNow());
}

std::string generatorFromSeed(int length, std::uint32_t seed) {
    return asString(length, [&](std::ostream& out) {
        return static_cast<bool>(writeCode(out, "", length, seed));
    });
}

outcome::Status<Reason> writeCode(std::ostream& out, const std::string& label, int length,
                                  std::uint32_t seed) {
    if (!emit(out, label)) {
        return outcome::failure<std::monostate>(Reason::kOutputFailed);
    }
    CodeEngine engine(seed);
    char block[kOutputBlock];
    std::size_t left = length > 0 ? static_cast<std::size_t>(length) : 0;
    while (left > 0) {
        const std::size_t size = std::min(left, kOutputBlock);
        for (std::size_t i = 0; i < size; ++i) {
            block[i] = kCodeAlphabet[codeIndex(engine)];
        }
        if (!emit(out, block, size)) {
            return outcome::failure<std::monostate>(Reason::kOutputFailed);
        }
        left -= size;
    }
    return outcome::done<Reason>();
}

}  // namespace gencode

namespace genpassword {

std::string generator2(int length) {
    return generatorFromBytes(length, systemRandomBytes);
}

std::string generatorFromBytes(int length, RandomFill fill) {
    return asString(length, [&](std::ostream& out) {
        return static_cast<bool>(writePassword(out, "", length, fill));
    });
}

outcome::Status<Reason> writePassword(std::ostream& out, const std::string& label, int length,
                                      RandomFill fill) {
    std::size_t left = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Enough bytes for the characters still missing, with a margin for the
    // dropped ones (about one in six), and never more than one block.
    const auto bytesFor = [](std::size_t missing) {
        return std::min(kRandomBlock, missing + missing / 4 + 16);
    };
    unsigned char random[kRandomBlock];
    std::size_t randomCount = 0;
    std::size_t randomUsed = 0;
    if (left > 0) {
        randomCount = bytesFor(left);
        if (!fill(random, randomCount)) {
            return outcome::failure<std::monostate>(Reason::kRandomSourceUnavailable);
        }
    }
    if (!emit(out, label)) {
        return outcome::failure<std::monostate>(Reason::kOutputFailed);
    }
    char block[kOutputBlock];
    std::size_t made = 0;
    while (left > 0) {
        if (randomUsed == randomCount) {
            randomCount = bytesFor(left - made);
            randomUsed = 0;
            if (!fill(random, randomCount)) {
                emit(out, block, made);
                return outcome::failure<std::monostate>(Reason::kRandomSourceFailed);
            }
        }
        // A run of bytes that cannot overfill the block, however many are
        // accepted, needs no check of the block per byte.
        const std::size_t wanted = std::min(left, kOutputBlock);
        while (randomUsed < randomCount && made < wanted) {
            const std::size_t run = std::min(randomCount - randomUsed, wanted - made);
            made += passwordmap::map(random + randomUsed, run, block + made);
            randomUsed += run;
        }
        if (made == wanted) {
            if (!emit(out, block, made)) {
                return outcome::failure<std::monostate>(Reason::kOutputFailed);
            }
            left -= made;
            made = 0;
        }
    }
    return outcome::done<Reason>();
}

bool systemRandomBytes(unsigned char* buffer, std::size_t size) {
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
            return deviceRandomBytes("/dev/urandom", buffer + done, size - done);
        } else {
            return false;
        }
    }
    return true;
#else
    return deviceRandomBytes("/dev/urandom", buffer, size);
#endif
}

bool deviceRandomBytes(const char* path, unsigned char* buffer, std::size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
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
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

}  // namespace genpassword
