// Measures the code generator against the way it drew its characters
// before: the standard uniform distribution called for every character and
// each character appended to a reserved string. Both make a code of 1e8
// characters from one seed, in alternating rounds; they must agree, and the
// report is the median of each and the speed-up.
//
// Usage: code_bench [rounds]: 7 rounds by default.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "alternating_timer.h"
#include "gencode.h"

namespace {

using benchtimer::Clock;

constexpr int kLength = 100000000;
constexpr std::uint32_t kSeed = 1700000000u;

std::string referenceCode(int length, std::uint32_t seed) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string result;
    result.reserve(static_cast<std::size_t>(length));
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> index(0, static_cast<int>(alphabet.size()) - 1);
    for (int i = 0; i < length; ++i) {
        result += alphabet[static_cast<std::size_t>(index(engine))];
    }
    return result;
}

template <typename Generate>
double timeCode(Generate generate) {
    const auto start = Clock::now();
    const std::string code = generate(kLength, kSeed);
    const double took = benchtimer::secondsSince(start);
    if (code.size() != static_cast<std::size_t>(kLength)) {
        std::printf("a code of %zu characters\n", code.size());
        std::exit(1);
    }
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (gencode::generatorFromSeed(kLength, kSeed) != referenceCode(kLength, kSeed)) {
        std::printf("the code differs from the uniform distribution's\n");
        return 1;
    }
    const std::vector<double> medians = benchtimer::alternatingMedians(
        rounds, {[] { return timeCode(referenceCode); },
                 [] { return timeCode(gencode::generatorFromSeed); }});
    std::printf("code of 1e8 characters, median of %d rounds\n", rounds);
    std::printf("  distribution per character  %8.1f ms\n", medians[0] * 1e3);
    std::printf("  generatorFromSeed           %8.1f ms\n", medians[1] * 1e3);
    std::printf("  speed-up                    %8.2f (goal about 1.6)\n", medians[0] / medians[1]);
    return 0;
}
