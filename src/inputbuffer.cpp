// The plain buffer of standard input: the descriptor read as it is.
#include "inputbuffer.h"

#include <errno.h>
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
            if (error == EINTR) {
                ctrlc::showPromptAgainAfterCtrlC();
            }
        } while (error == EINTR);
        if (got <= 0) {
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

InputBuffer& plain() {
    static PlainInputBuffer* const buffer = new PlainInputBuffer;
    return *buffer;
}

}  // namespace inputbuffer
