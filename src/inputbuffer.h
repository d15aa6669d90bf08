// Standard input's buffers: one whose bytes already read from their source
// can be scanned in place, so that an answer whole in it is taken without
// the stream's read (console.h), and the plain one that reads the descriptor
// where no line is edited (the console has its own where lines are edited).
// [decision: reads-in-place]
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace inputbuffer {

class InputBuffer : public std::streambuf {
public:
    // The bytes read from the source and not yet taken: looking never waits.
    std::string_view held() const {
        return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
    }

    // Takes the first count of the held bytes; count is at most held().size().
    void take(std::size_t count) {
        setg(eback(), gptr() + count, egptr());
    }
};

// The plain buffer of standard input, made at the first call and never
// destroyed, as standard input outlives every other object. Output is
// flushed right before the program may wait for input, that is before each
// read of the descriptor that is not a regular file's, and not before each
// read of the stream: a thousand answers already waiting in a pipe then cost
// no write each, and a person still sees every prompt before the program
// waits. A read that would wait on a non-blocking standard input (O_NONBLOCK,
// set by whoever shares its file) waits for input instead. Read errors other
// than an interruption end the input, as they end a stream, and are noted
// (readError); so does a Ctrl-C that cancels the command (ctrlc.h), and one
// at the command prompt shows the prompt again.
InputBuffer& plain();

// Notes error (errno) as a failed read of standard input, unless one is
// noted already or error is 0: the editor's reads of the terminal note
// theirs too.
void noteReadError(int error);

// The error number of the first read of standard input that failed
// otherwise than by an interruption (a directory given as standard input),
// 0 when none has; the input ended there.
int readError();

}  // namespace inputbuffer
