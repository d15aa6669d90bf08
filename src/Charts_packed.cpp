// The fast path of the charts (Charts.cpp holds their rule): a data set kept
// packed, value and label bytes per datum, in blocks read back in order, and
// its charts formatted into a block of fixed size that goes to the stream
// whole; the asterisks of a bar are filled in as runs, never one at a time.
// [decision: chart-data-packed] [decision: charts-in-blocks]
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "Charts.h"
#include "outblock.h"

namespace {

const char kRule[] = "------------------------------------";

using outblock::kBlockSize;
using outblock::put;
using outblock::room;
using OutputBlock = outblock::Block;

void put(OutputBlock& block, std::string_view text) {
    put(block, text.data(), text.size());
}

void putLine(OutputBlock& block, const char* lead, std::size_t leadSize, const std::string& text) {
    put(block, lead, leadSize);
    put(block, text);
    put(block, "\n", 1);
}

// A bar may be as long as the largest int: it is filled into the block in
// runs, never needing a string of its own length.
void putAsterisks(OutputBlock& block, int count) {
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0 && !block.failed) {
        const std::size_t taken = std::min(room(block), left);
        std::memset(block.bytes + block.used, '*', taken);
        block.used += taken;
        left -= taken;
    }
}

// A line "label: ***": filled in place when it fits in the block, as most
// do; otherwise piece by piece across blocks.
void putBarLine(OutputBlock& block, std::string_view label, int value) {
    const std::size_t stars = value > 0 ? static_cast<std::size_t>(value) : 0;
    const std::size_t size = label.size() + 2 + stars + 1;
    if (size > kBlockSize - block.used) {
        put(block, label);
        put(block, ": ", 2);
        putAsterisks(block, value);
        put(block, "\n", 1);
        return;
    }
    char* at = block.bytes + block.used;
    std::memcpy(at, label.data(), label.size());
    at += label.size();
    at[0] = ':';
    at[1] = ' ';
    // A short bar, as most are, is a copy of fixed size from a run of
    // asterisks, whose bytes past the bar the line's end and the next line
    // write over; a memset of its own length would cost a call per line.
    static const char kStars[] = "****************************************************************";
    constexpr std::size_t kShortBar = sizeof kStars - 1;
    if (stars <= kShortBar && kShortBar + 3 <= kBlockSize - block.used - label.size()) {
        std::memcpy(at + 2, kStars, kShortBar);
    } else {
        std::memset(at + 2, '*', stars);
    }
    at[2 + stars] = '\n';
    block.used += size;
}

// The share as the stream's default format prints a double: six
// significant digits in general notation, trailing zeros dropped.
void putShare(OutputBlock& block, double share) {
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%g", share);
    put(block, text, static_cast<std::size_t>(std::max(size, 0)));
}

// The blocks of a packed data set. The first is small, for the few data a
// chart mostly has. The next ones are 2 MiB, aligned to their size and
// marked for huge pages, which the system gives where it is set to: one page
// fault then maps a whole block, where pages of 4 KiB take 512 faults of a
// few microseconds each. Elsewhere they are ordinary memory, touched only as
// the data fill it. A block that cannot be had comes back without bytes.
constexpr std::size_t kFirstDataBlock = std::size_t{64} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

Charts::DataBlock newDataBlock(std::size_t room, bool first) {
    const std::size_t wanted = std::max(first ? kFirstDataBlock : kHugePage, room);
    const bool huge = !first && wanted <= std::numeric_limits<std::size_t>::max() - kHugePage;
    const std::size_t capacity = huge ? (wanted + kHugePage - 1) / kHugePage * kHugePage : wanted;
    char* const bytes =
        static_cast<char*>(huge ? std::aligned_alloc(kHugePage, capacity) : std::malloc(capacity));
    if (bytes == nullptr) {
        return {nullptr, 0, 0};
    }
    if (huge) {
        madvise(bytes, capacity, MADV_HUGEPAGE);
    }
    return {std::unique_ptr<char[], Charts::FreeBlock>(bytes), 0, capacity};
}

// A datum's record: the value, zigzag-folded so that a small value of
// either sign takes one byte, then the label's size, both 7 bits a byte
// with the high bit set on all but the last; then the label's bytes.
constexpr std::size_t kLongestHead = (32 + 6) / 7 + (sizeof(std::size_t) * 8 + 6) / 7;

char* putVarint(char* at, std::uint64_t number) {
    while (number >= 0x80u) {
        *at++ = static_cast<char>((number & 0x7Fu) | 0x80u);
        number >>= 7;
    }
    *at++ = static_cast<char>(number);
    return at;
}

const char* takeVarint(const char* at, std::uint64_t& number) {
    number = 0;
    unsigned shift = 0;
    unsigned char byte = 0;
    do {
        byte = static_cast<unsigned char>(*at++);
        number |= static_cast<std::uint64_t>(byte & 0x7Fu) << shift;
        shift += 7;
    } while ((byte & 0x80u) != 0);
    return at;
}

// Zigzag folding in unsigned arithmetic: 0, -1, 1, -2 ... become 0, 1, 2, 3 ...
std::uint64_t folded(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

int unfolded(std::uint64_t number) {
    const auto bits = static_cast<std::uint32_t>(number);
    const std::uint32_t magnitude = (bits >> 1) ^ ((bits & 1u) != 0 ? 0xFFFFFFFFu : 0u);
    int value = 0;
    std::memcpy(&value, &magnitude, sizeof value);
    return value;
}

// Calls visit(label, value) for each datum in order while it returns true.
template <typename Visit>
void forEachDatum(const Charts::Data& data, Visit visit) {
    for (const Charts::DataBlock& block : data.blocks) {
        const char* at = block.bytes.get();
        const char* const end = at + block.size;
        while (at < end) {
            std::uint64_t value = 0;
            std::uint64_t size = 0;
            at = takeVarint(takeVarint(at, value), size);
            if (!visit(std::string_view(at, static_cast<std::size_t>(size)), unfolded(value))) {
                return;
            }
            at += size;
        }
    }
}

// The memory a chart is gathered in: far too much for the stack of a program
// run with a small one (a stack of 128 KiB runs bash, python and grep), so
// it is allocated for each chart, and not filled first.
std::unique_ptr<char[]> newOutputBytes() {
    return std::unique_ptr<char[]>(new (std::nothrow) char[kBlockSize]);
}

outcome::Status<Charts::Reason> noMemory() {
    return outcome::failure<std::monostate>(Charts::Reason::kNoMemory);
}

outcome::Status<Charts::Reason> finish(OutputBlock& block) {
    outblock::emit(block);
    if (block.failed) {
        return outcome::failure<std::monostate>(Charts::Reason::kOutputFailed);
    }
    return outcome::done<Charts::Reason>();
}

// Out of line: a new block is rare, and the adding of a datum stays small.
// False, with data as it was, when there is no room for the block or for
// the list's entry of it. The charts' one catch of std::bad_alloc, which the
// list throws: addDatum makes it the kNoMemory its caller needs. The block
// itself, and the block a chart is gathered in, are asked for without a
// throw.
__attribute__((noinline)) bool addDataBlock(Charts::Data& data, std::size_t room) {
    Charts::DataBlock block = newDataBlock(room, data.blocks.empty());
    if (!block.bytes) {
        return false;
    }
    try {
        data.blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

namespace Charts {

void FreeBlock::operator()(char* bytes) const {
    std::free(bytes);
}

outcome::Status<Reason> addDatum(Data& data, std::string_view label, int value) {
    // The room a record may need at most: its exact size is known once its
    // head is written in place.
    const std::size_t room = kLongestHead + label.size();
    if ((data.blocks.empty() || data.blocks.back().capacity - data.blocks.back().size < room) &&
        !addDataBlock(data, room)) {
        return noMemory();
    }
    DataBlock& block = data.blocks.back();
    char* const start = block.bytes.get() + block.size;
    const std::uint64_t foldedValue = folded(value);
    char* at = start;
    if (foldedValue < 0x80u && label.size() < 0x80u) {
        // The common head, a byte each.
        at[0] = static_cast<char>(foldedValue);
        at[1] = static_cast<char>(label.size());
        at += 2;
    } else {
        at = putVarint(putVarint(at, foldedValue), label.size());
    }
    std::memcpy(at, label.data(), label.size());
    block.size += static_cast<std::size_t>(at - start) + label.size();
    ++data.count;
    return outcome::done<Reason>();
}

outcome::Status<Reason> writePieChart(std::ostream& out, const std::string& title,
                                      const Data& data) {
    const std::unique_ptr<char[]> bytes = newOutputBytes();
    if (!bytes) {
        return noMemory();
    }
    OutputBlock block{out, bytes.get(), 0, false};
    static const char kLead[] = "Grafico a torta: ";
    putLine(block, kLead, sizeof kLead - 1, title);
    putLine(block, kRule, sizeof kRule - 1, "");
    // 64 bits hold the sum of any number of ints memory can hold without
    // overflow, so the shares stay right beyond the largest int.
    std::int64_t total = 0;
    forEachDatum(data, [&](std::string_view, int value) {
        total += value;
        return true;
    });
    if (total == 0 && data.count > 0) {
        const auto written = finish(block);
        return written ? outcome::failure<std::monostate>(Reason::kZeroTotal) : written;
    }
    forEachDatum(data, [&](std::string_view label, int value) {
        put(block, label);
        put(block, ": ", 2);
        putShare(block, static_cast<double>(value) / static_cast<double>(total) * 100.0);
        put(block, "%\n", 2);
        return !block.failed;
    });
    return finish(block);
}

outcome::Status<Reason> writeBarChart(std::ostream& out, const std::string& title,
                                      const std::string& xTitle, const std::string& yTitle,
                                      const Data& data) {
    const std::unique_ptr<char[]> bytes = newOutputBytes();
    if (!bytes) {
        return noMemory();
    }
    OutputBlock block{out, bytes.get(), 0, false};
    static const char kLead[] = "Grafico a barre: ";
    static const char kX[] = "Asse X: ";
    static const char kY[] = "Asse Y: ";
    putLine(block, kLead, sizeof kLead - 1, title);
    putLine(block, kX, sizeof kX - 1, xTitle);
    putLine(block, kY, sizeof kY - 1, yTitle);
    putLine(block, kRule, sizeof kRule - 1, "");
    forEachDatum(data, [&](std::string_view label, int value) {
        putBarLine(block, label, value);
        return !block.failed;
    });
    return finish(block);
}

}  // namespace Charts
