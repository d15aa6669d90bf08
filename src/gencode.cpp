// Code and password generators. Each call builds its alphabet and its random
// source and keeps nothing afterwards.
//
// The code is seeded with the time in seconds on purpose (two codes of one
// second agree); the password draws every character from the platform's
// cryptographic source, since a 32-bit seed would let an attacker try every
// password that could have been made.
#include "gencode.h"

#include <ctime>
#include <random>

namespace {

const char kCodeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kPasswordAlphabet[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()";

// length characters of alphabet, each at an index drawn uniformly from
// 0 to size-1 (never a plain remainder, which would favour the first ones).
// The string is reserved whole first: a length that cannot be allocated
// fails at once, before any draw, and never needs twice its size while
// growing.
template <typename RandomSource>
std::string drawFrom(const std::string& alphabet, int length, RandomSource& source) {
    std::string result;
    if (length <= 0) {
        return result;
    }
    result.reserve(static_cast<std::size_t>(length));
    std::uniform_int_distribution<int> index(0, static_cast<int>(alphabet.size()) - 1);
    for (int i = 0; i < length; ++i) {
        result += alphabet[static_cast<std::size_t>(index(source))];
    }
    return result;
}

}  // namespace

namespace gencode {

std::string generator(int length) {
    // A time before the epoch or a failed clock (-1) still reduces modulo
    // 2^32: conversion to an unsigned type is defined for every value.
    return generatorFromSeed(length, static_cast<std::uint32_t>(std::time(nullptr)));
}

std::string generatorFromSeed(int length, std::uint32_t seed) {
    std::mt19937 engine(seed);
    return drawFrom(kCodeAlphabet, length, engine);
}

}  // namespace gencode

namespace genpassword {

std::string generator2(int length) {
    if (length <= 0) {
        return "";
    }
    std::random_device source;
    return drawFrom(kPasswordAlphabet, length, source);
}

}  // namespace genpassword
