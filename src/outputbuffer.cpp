// Standard output's buffer: written out when full or flushed, in the screen
// form at a UTF-8 terminal, into a file in pieces aligned to the file.
#include "outputbuffer.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>

#include "ctrlc.h"
#include "screenform.h"

namespace outputbuffer {

namespace {

// The error of the first write of standard output that failed; 0 while
// every byte has gone out. Kept at the level of the descriptor, not of the
// stream: a stream put into a failed state on purpose writes nothing and
// fails nothing.
int outputFailure = 0;

// Waits until a descriptor that was made non-blocking (by whoever shares it)
// takes bytes again: a full terminal or pipe is not a failed write.
bool waitUntilWritable() {
    struct pollfd wait = {STDOUT_FILENO, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&wait, 1, -1);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Writes every byte, across partial writes and interruptions. After a write
// that failed nothing more is written: the output would otherwise go on with
// a gap in it, which looks whole to whoever reads it later. A write cut by
// Ctrl-C that cancels the command is left unfinished, and is no failure.
void writeAllBytes(const char* data, std::size_t size) {
    while (size > 0 && outputFailure == 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                if (ctrlc::commandCancelled()) {
                    return;
                }
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable()) {
                continue;
            }
            outputFailure = errno;
            return;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        if (ctrlc::commandCancelled()) {
            return;
        }
    }
}

// Enough of a prompt to redraw it; a longer one keeps its end.
constexpr std::size_t kPromptLimit = 4096;

// Keeps in prompt the text written since the last newline, data included.
void keepLastRow(std::string& prompt, const char* data, std::size_t size) {
    const void* last = memrchr(data, '\n', size);
    if (last != nullptr) {
        const char* after = static_cast<const char*>(last) + 1;
        prompt.assign(after, data + size);
    } else {
        prompt.append(data, size);
    }
    if (prompt.size() > kPromptLimit) {
        prompt.erase(0, prompt.size() - kPromptLimit);
    }
}

// Standard output's buffer, as outputbuffer.h describes it: one system call
// per 64 KiB of a long listing at a terminal or a pipe, per 256 KiB into a
// file. With the screen form on, every piece passes the repair first; with
// keepPrompt, the text written since the last newline is kept, since it is
// the prompt that the editor, or the terminal after Ctrl-C, shows again.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer(bool screenForm, bool keepPrompt, bool toFile)
        : screenForm_(screenForm),
          keepPrompt_(keepPrompt),
          toFile_(toFile),
          // Not filled first: the pages of a large buffer are touched only
          // as output fills them.
          buffer_(new char[bufferSize()]) {
        resetArea();
    }

    // Writes out the held bytes of an unfinished sequence as well.
    void settle() {
        writePending();
        if (screenForm_) {
            std::string screen;
            screenform::settleUtf8(repair_, screen);
            writeAllBytes(screen.data(), screen.size());
        }
    }

    // The prompt as it stands on the screen: the text written since the
    // last newline.
    std::string promptBytesOnScreen() const {
        if (!screenForm_) {
            return prompt_;
        }
        std::string screen;
        screenform::appendScreenForm(prompt_.data(), prompt_.size(), screen);
        return screen;
    }

    // The editor moved to a new line of the screen itself.
    void newLineShown() {
        prompt_.clear();
    }

protected:
    // A cancelled command's output is refused, and so is everything after a
    // write that failed (it could never arrive): the stream fails, and a loop
    // that writes a long listing stops at its next check instead of making
    // bytes for nobody.
    int_type overflow(int_type ch) override {
        writePending();
        if (ctrlc::commandCancelled() || outputFailure != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override {
        writePending();
        return ctrlc::commandCancelled() ? -1 : 0;
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (ctrlc::commandCancelled() || outputFailure != 0) {
            dropPending();
            return 0;
        }
        // A piece that fits, as a prompt does, is one copy; the general
        // loop fills and writes the buffer as often as a longer one needs.
        if (size > 0 && size <= epptr() - pptr()) {
            std::memcpy(pptr(), data, static_cast<std::size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        return std::streambuf::xsputn(data, size);
    }

private:
    // Into a file, every full buffer ends at a multiple of kFileUnit in the
    // file: the page cache then takes the writes in large pieces, which
    // costs about two thirds of what the same bytes cost in pieces of 64 KiB
    // at the uneven offsets a prompt's flush leaves.
    static constexpr std::size_t kScreenSize = std::size_t{64} << 10;
    static constexpr std::size_t kFileUnit = std::size_t{256} << 10;

    std::size_t bufferSize() const {
        return toFile_ ? kFileUnit : kScreenSize;
    }

    // The put area: the whole buffer, or into a file the part that ends at
    // the next multiple of kFileUnit (after a flush at an uneven offset, one
    // short write puts the next ones back on the boundaries).
    void resetArea() {
        std::size_t size = kScreenSize;
        if (toFile_) {
            const off_t offset = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            size = kFileUnit - (offset > 0 ? static_cast<std::size_t>(offset) % kFileUnit : 0);
        }
        setp(buffer_.get(), buffer_.get() + size);
    }

    // The start of a character held for its rest goes too: its rest was
    // dropped, and written alone it would come after the "^C" as Latin-1
    // letters and C1 controls.
    void dropPending() {
        resetArea();
        repair_.heldCount = 0;
    }

    // What a cancelled command left in the buffer is dropped, never written,
    // and so is a character begun by the last piece written, even when
    // nothing is pending: the settling at the end of the command comes here.
    void writePending() {
        if (ctrlc::commandCancelled()) {
            dropPending();
            return;
        }
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        if (size == 0) {
            return;
        }
        if (keepPrompt_) {
            keepLastRow(prompt_, pbase(), size);
        }
        if (screenForm_) {
            screen_.clear();
            screenform::repairUtf8(repair_, pbase(), size, screen_);
            writeAllBytes(screen_.data(), screen_.size());
        } else {
            writeAllBytes(pbase(), size);
        }
        resetArea();
    }

    bool screenForm_;
    bool keepPrompt_;
    bool toFile_;
    std::unique_ptr<char[]> buffer_;
    screenform::Utf8Repair repair_;
    std::string screen_;
    std::string prompt_;
};

// Never destroyed: standard output is flushed at exit after every other
// static object of the program is gone.
OutputBuffer* output = nullptr;

}  // namespace

void install(bool screenForm, bool keepPrompt) {
    struct stat status;
    const bool toFile = fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    output = new OutputBuffer(screenForm, keepPrompt, toFile);
    std::cout.rdbuf(output);
}

void writeNow(const std::string& bytes) {
    writeAllBytes(bytes.data(), bytes.size());
}

void showOnTerminal(const std::string& text) {
    if (atTerminal()) {
        writeNow(text);
    }
}

bool atTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

void sync() {
    if (output != nullptr) {
        output->pubsync();
    }
}

void settle() {
    std::cout.flush();
    if (output != nullptr) {
        output->settle();
    }
}

std::string rowOnScreen() {
    return output != nullptr ? output->promptBytesOnScreen() : std::string();
}

void rowEnded() {
    if (output != nullptr) {
        output->newLineShown();
    }
}

void markMissing() {
    outputFailure = EBADF;
}

int failure() {
    return outputFailure;
}

}  // namespace outputbuffer
