// Measures the line editor on a pasted line: 100 kB and 1 MB of text come
// in the pieces a terminal read brings (4 KiB), each piece decoded, applied
// and drawn once, as at the terminal, for a window 80 columns wide; also
// the same megabyte pasted in the middle of a line. A redraw costs only what
// is shown, so ten times the bytes take about ten times the time: the report
// is the median of each and the time per byte of the megabyte against that
// of the 100 kB, measured in the same run (1 means linear).
//
// Usage: paste_bench [rounds]: 7 rounds by default.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alternating_timer.h"
#include "lineedit.h"

namespace {

using benchtimer::Clock;

constexpr std::size_t kPiece = 4096;
constexpr std::size_t kColumns = 80;

// Seconds to paste text after what the line already holds, the cursor moved
// back by `back` characters first.
double paste(const std::string& text, std::size_t back) {
    lineedit::State state = lineedit::startLine(true, "Path: ", {});
    state.line.assign(back, '9');
    const auto start = Clock::now();
    for (std::size_t from = 0; from < text.size(); from += kPiece) {
        const std::string_view piece = std::string_view(text).substr(from, kPiece);
        for (std::size_t at = 0; at < piece.size();) {
            const lineedit::Decoded decoded = lineedit::decodeKey(true, piece.substr(at), true);
            lineedit::applyKey(state, decoded.key);
            at += decoded.used;
        }
        lineedit::render(state, kColumns);
    }
    const std::string end = lineedit::renderFinished(state, kColumns, "\n");
    const double seconds = benchtimer::secondsSince(start);
    if (state.line.size() != text.size() + back || end.size() > 2 * kColumns) {
        std::fprintf(stderr, "the pasted line came out wrong\n");
        std::exit(1);
    }
    return seconds;
}

std::string sum(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "1+";
    }
    text.resize(bytes);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const std::string small = sum(100000);
    const std::string large = sum(1000000);
    const std::vector<double> medians = benchtimer::alternatingMedians(
        rounds, {[&] { return paste(small, 0); }, [&] { return paste(large, 0); },
                 [&] { return paste(large, 1000); }});
    std::printf("paste of 100 kB:                 %.4f s\n", medians[0]);
    std::printf("paste of 1 MB:                   %.4f s\n", medians[1]);
    std::printf("paste of 1 MB before 1000 bytes: %.4f s\n", medians[2]);
    std::printf("time per byte, 1 MB against 100 kB: %.2f\n", (medians[1] / 10) / medians[0]);
    std::printf("time per byte, 1 MB in the middle against 100 kB: %.2f\n",
                (medians[2] / 10) / medians[0]);
    return 0;
}
