// Measures the line editor on a pasted line: 100 kB and 1 MB of text come
// in the pieces a terminal read brings (4 KiB), each piece decoded, applied
// and drawn once, as at the terminal, for a window 80 columns wide; also
// the same megabyte pasted in the middle of a line. Then the whole program
// at a pseudo-terminal of 80 columns: from the first byte of a pasted
// command line of 100 kB or 1 MB to the program's refusal of it. A redraw
// costs only what is shown, so ten times the bytes take about ten times the
// time: the report is the median of each and the time per byte of the
// megabyte against that of the 100 kB, measured in the same run (1 means
// linear).
//
// Usage: paste_bench [rounds]: 7 rounds by default.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

[[noreturn]] void failWith(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Reads what the program draws until text has come; the program gets toSend
// meanwhile, as fast as it takes it.
void exchange(int terminal, std::string& drawn, const std::string& text, std::string_view toSend) {
    const auto start = Clock::now();
    while (drawn.find(text) == std::string::npos || !toSend.empty()) {
        if (benchtimer::secondsSince(start) > 120) {
            failWith("the program never answered");
        }
        struct pollfd ready = {terminal,
                               static_cast<short>(POLLIN | (toSend.empty() ? 0 : POLLOUT)), 0};
        if (poll(&ready, 1, 1000) <= 0) {
            continue;
        }
        if ((ready.revents & POLLIN) != 0) {
            char chunk[65536];
            const ssize_t got = read(terminal, chunk, sizeof chunk);
            if (got <= 0) {
                failWith("the program ended early");
            }
            drawn.append(chunk, static_cast<std::size_t>(got));
        } else if ((ready.revents & POLLOUT) != 0) {
            const ssize_t put =
                write(terminal, toSend.data(), std::min<std::size_t>(toSend.size(), kPiece));
            if (put > 0) {
                toSend.remove_prefix(static_cast<std::size_t>(put));
            }
        } else {
            failWith("the terminal closed");
        }
    }
}

// Seconds from the first byte of a pasted command line of n bytes to the
// refusal that follows its Enter, the program in a folder of its own.
double pasteIntoProgram(std::size_t n) {
    char folder[] = "/tmp/zentrocalc-paste-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        failWith("no folder for the run");
    }
    struct winsize size = {24, 80, 0, 0};
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(folder) != 0) {
            _exit(126);
        }
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("PATH", "/nonexistent", 1);
        execl(ZENTROCALC_PROGRAM, ZENTROCALC_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string drawn;
    exchange(terminal, drawn, "\nPath: ", "");
    drawn.clear();
    const std::string line = std::string(n, 'a') + "\r";
    const auto start = Clock::now();
    exchange(terminal, drawn, "Funzione non valida.Riprova", line);
    const double seconds = benchtimer::secondsSince(start);
    exchange(terminal, drawn, "Path: ", "\x04");
    close(terminal);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(folder);
    return seconds;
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
    const std::vector<double> whole = benchtimer::alternatingMedians(
        rounds,
        {[] { return pasteIntoProgram(100000); }, [] { return pasteIntoProgram(1000000); }});
    std::printf("the program, a pasted command line of 100 kB: %.4f s\n", whole[0]);
    std::printf("the program, a pasted command line of 1 MB:   %.4f s\n", whole[1]);
    std::printf("time per byte, 1 MB against 100 kB: %.2f\n", (whole[1] / 10) / whole[0]);
    return 0;
}
