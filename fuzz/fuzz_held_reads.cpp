// Fuzz target for the console's reads in place: any bytes, served in pieces
// of any size, read by any sequence of the console's reads, must give through
// the buffer read in place exactly what they give through the stream's reads
// (results, values, the stream's state, what is printed and what is left).
// The pair compared: the console's reads through the buffer read in place
// against the same reads through a buffer left to the stream.
//
// The input: one byte for the piece size (0 serves all at once), one for the
// number of reads (up to 15), a byte per read choosing it, then the bytes of
// standard input.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "held_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const std::size_t count = std::min<std::size_t>(data[1] % 16, size - 2);
    std::string script;
    for (std::size_t i = 0; i < count; ++i) {
        script += heldreads::kReads[data[2 + i] % heldreads::kReads.size()];
    }
    const std::string input = fuzzsupport::asText(data + 2 + count, size - 2 - count);
    const std::string inPlace = heldreads::runScript(script, input, piece, true);
    const std::string throughStream = heldreads::runScript(script, input, piece, false);
    if (inPlace != throughStream) {
        fuzzsupport::fail("reads in place: " + inPlace + "\nthe stream's reads: " + throughStream);
    }
    return 0;
}
