// Bytes on their way to a stream, gathered into a block of fixed size that
// the stream gets whole: a listing of any length (the history view, a chart)
// is written in big pieces from a small, fixed amount of memory. Once the
// stream has refused a block (standard output does after one of its writes
// failed, and once Ctrl-C cancels the command), nothing more is gathered or
// written, so that a long listing stops at its next block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>

namespace outblock {

constexpr std::size_t kBlockSize = 128 * 1024;

// The block's kBlockSize bytes belong to the caller; used of them are
// gathered, and failed is set from the first block the stream refused.
struct Block {
    std::ostream& out;
    char* bytes;
    std::size_t used;
    bool failed;
};

// Hands the bytes gathered to the stream, unless it has refused one before,
// and empties the block.
void emit(Block& block);

// The room left in the block; a full one goes to the stream first.
inline std::size_t room(Block& block) {
    if (block.used == kBlockSize) {
        emit(block);
    }
    return kBlockSize - block.used;
}

// Gathers count bytes, emitting each block that fills; nothing once the
// stream has refused a block. Inline, as the listings put a few bytes at a
// time.
inline void put(Block& block, const char* bytes, std::size_t count) {
    while (count > 0 && !block.failed) {
        const std::size_t taken = std::min(room(block), count);
        std::memcpy(block.bytes + block.used, bytes, taken);
        block.used += taken;
        bytes += taken;
        count -= taken;
    }
}

}  // namespace outblock
