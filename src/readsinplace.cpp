// The fast path of the console's reads: answers whole in standard input's
// buffer taken in place, where the plain rule is the stream's own read
// (console.cpp). What they take is what the stream's read would give, in
// every respect the program can see. [decision: reads-in-place]
#include "readsinplace.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale>
#include <new>

#include "console.h"

namespace console {

namespace {

// The buffer read in place, and whether standard input's locale is still the
// classic one that the reads in place stand for: told by the stream itself,
// whose callbacks hear every change of locale (imbue) and the start of a copy
// of another stream's settings (copyfmt), which replaces the callbacks too.
struct HeldReads {
    inputbuffer::InputBuffer* buffer = nullptr;
    bool classicLocale = false;
    bool watching = false;
};
HeldReads heldReads;

void onInputSettings(std::ios_base::event event, std::ios_base& stream, int) {
    if (event == std::ios_base::imbue_event) {
        heldReads.classicLocale = stream.getloc() == std::locale::classic();
    } else if (event == std::ios_base::erase_event) {
        heldReads.classicLocale = false;
        heldReads.watching = false;
    }
}

// Standard input's buffer when a read may take an answer from it in place:
// it is the console's own, and the stream has its default settings, a good
// state and no tie, so that the stream's read would skip white space (space,
// tab, newline, vertical tab, form feed, carriage return), read decimal
// digits and flush nothing first.
inputbuffer::InputBuffer* heldInput() {
    if (heldReads.buffer == nullptr || std::cin.rdbuf() != heldReads.buffer ||
        !heldReads.classicLocale || std::cin.rdstate() != std::ios::goodbit ||
        std::cin.flags() != (std::ios::skipws | std::ios::dec) || std::cin.tie() != nullptr) {
        return nullptr;
    }
    return heldReads.buffer;
}

bool isStreamSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The held forms: white space, an optional sign, then 1 to digits10 digits,
// so that the value is exact in Number and the stream's conversion gives the
// same one ("-0" is -0.0 for a double, as the stream's); then the end, held
// too. Anything else the stream could take into the number (a point, an
// exponent, another digit) or glue to it is left to the stream.
template <typename Number>
bool takeHeld(Number& value, NumberEnd end) {
    inputbuffer::InputBuffer* const buffer = heldInput();
    if (buffer == nullptr) {
        return false;
    }
    const std::string_view held = buffer->held();
    std::size_t at = 0;
    while (at < held.size() && isStreamSpace(held[at])) {
        ++at;
    }
    const bool negative = at < held.size() && held[at] == '-';
    if (at < held.size() && (held[at] == '-' || held[at] == '+')) {
        ++at;
    }
    const std::size_t first = at;
    constexpr auto kMostDigits = static_cast<std::size_t>(std::numeric_limits<Number>::digits10);
    std::uint64_t magnitude = 0;
    while (at < held.size() && isDigit(held[at])) {
        if (at - first == kMostDigits) {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(held[at] - '0');
        ++at;
    }
    if (at == first || at == held.size()) {
        return false;
    }
    const char next = held[at];
    const bool ends = end == NumberEnd::kLineEnd ? next == '\n' : next == '\n' || isBlank(next);
    if (!ends) {
        return false;
    }
    const auto number = static_cast<Number>(magnitude);
    value = negative ? -number : number;
    buffer->take(end == NumberEnd::kLineEnd ? at + 1 : at);
    return true;
}

// A line whose newline is held, without the newline: nullopt where getline
// must read it.
std::optional<std::string_view> heldLine(const inputbuffer::InputBuffer& buffer) {
    const std::string_view held = buffer.held();
    const void* const newline =
        held.empty() ? nullptr : std::memchr(held.data(), '\n', held.size());
    if (newline == nullptr) {
        return std::nullopt;
    }
    return held.substr(0,
                       static_cast<std::size_t>(static_cast<const char*>(newline) - held.data()));
}

}  // namespace

namespace readsinplace {

bool takeLine(std::string& line) {
    inputbuffer::InputBuffer* const buffer = heldInput();
    const auto held = buffer != nullptr ? heldLine(*buffer) : std::nullopt;
    if (!held) {
        return false;
    }
    try {
        line.assign(held->data(), held->size());
    } catch (const std::bad_alloc&) {
        return false;  // getline then meets the same want of memory, and reports it
    }
    buffer->take(held->size() + 1);
    return true;
}

std::optional<std::string_view> takeLineView() {
    inputbuffer::InputBuffer* const buffer = heldInput();
    const auto held = buffer != nullptr ? heldLine(*buffer) : std::nullopt;
    if (held) {
        // Taking moves the buffer's start only: the bytes stay until the
        // buffer is filled again, at a later read.
        buffer->take(held->size() + 1);
    }
    return held;
}

}  // namespace readsinplace

void readThrough(inputbuffer::InputBuffer& buffer) {
    std::cin.rdbuf(&buffer);
    heldReads.buffer = &buffer;
    heldReads.classicLocale = std::cin.getloc() == std::locale::classic();
    if (!heldReads.watching) {
        std::cin.register_callback(onInputSettings, 0);
        heldReads.watching = true;
    }
}

bool takeHeldNumber(int& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(long& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(long long& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(double& value, NumberEnd end) {
    return takeHeld(value, end);
}

}  // namespace console
