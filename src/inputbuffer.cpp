// The plain buffer of standard input: the descriptor read as it is.
#include "inputbuffer.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "ctrlc.h"

namespace inputbuffer {

namespace {

bool isRegularFile(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// The error of the first read of standard input that failed otherwise than
// by an interruption; 0 while none has.
int firstReadError = 0;

// Waits until standard input, made non-blocking by whoever shares its file
// (O_NONBLOCK), has bytes or has ended: a read that finds nothing there yet is
// not the end of the input. False with errno set when the wait was
// interrupted or failed.
bool waitUntilReadable() {
    struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
    return poll(&wait, 1, -1) > 0;
}

// The prompts go out before a read that may wait for their answer; a
// file's read never waits, and its flushes would only cut the output into
// more and smaller writes.
class PlainInputBuffer : public InputBuffer {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (!inputIsFile_) {
            std::cout.flush();
        }
        ssize_t got = 0;
        int error = 0;
        do {
            if (ctrlc::commandCancelled()) {
                return traits_type::eof();
            }
            got = ctrlc::readUnlessInterrupted(buffer_, sizeof buffer_);
            // Kept before showing the prompt again, whose calls set errno.
            error = got < 0 ? errno : 0;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                // Read again once something has come; an interrupted wait
                // is taken as an interrupted read.
                error = waitUntilReadable() ? EINTR : errno;
            }
            if (error == EINTR) {
                ctrlc::showPromptAgainAfterCtrlC();
            }
        } while (error == EINTR);
        if (got <= 0) {
            noteReadError(error);
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    bool inputIsFile_ = isRegularFile(STDIN_FILENO);
    char buffer_[64 * 1024];
};

}  // namespace

void noteReadError(int error) {
    if (error != 0 && firstReadError == 0) {
        firstReadError = error;
    }
}

int readError() {
    return firstReadError;
}

InputBuffer& plain() {
    static PlainInputBuffer* const buffer = new PlainInputBuffer;
    return *buffer;
}

}  // namespace inputbuffer
