// Standard output's buffer into a regular file: whatever the pieces written,
// the flushes between them and the offset the file starts at, the file gets
// the bytes that plain writes of the same pieces give it.
#include "outputbuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "sandbox.h"

namespace {

struct Writing {
    std::string prefix;  // in the file before the buffer writes to it
    std::vector<std::string> pieces;
    std::vector<bool> flushAfter;
};

Writing seededWriting(unsigned seed) {
    std::mt19937 engine(seed);
    const std::size_t offsets[] = {0, 1, 4095, (256 << 10) - 1, 256 << 10, 300001};
    const std::size_t sizes[] = {
        1,     2, 100, 4096, (64 << 10) - 1, 64 << 10, (256 << 10) - 1, 256 << 10, (256 << 10) + 1,
        700000};
    Writing writing;
    writing.prefix.assign(offsets[seed % 6], 'p');
    for (int i = 0; i < 30; ++i) {
        const std::size_t size = engine() % 2 == 0 ? sizes[engine() % 10] : engine() % 300000;
        std::string piece(size, ' ');
        for (char& byte : piece) {
            byte = static_cast<char>('a' + engine() % 26);
        }
        writing.pieces.push_back(piece);
        writing.flushAfter.push_back(engine() % 4 == 0);
    }
    return writing;
}

// The pieces through standard output's buffer, in a child process whose
// standard output is the file, placed after the prefix: the exit status
// says whether every piece was taken.
int writeThroughTheBuffer(const std::filesystem::path& path, const Writing& writing) {
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 ||
            write(fd, writing.prefix.data(), writing.prefix.size()) !=
                static_cast<ssize_t>(writing.prefix.size()) ||
            dup2(fd, STDOUT_FILENO) < 0) {
            _exit(2);
        }
        outputbuffer::install(false, false);
        for (std::size_t i = 0; i < writing.pieces.size(); ++i) {
            const std::string& piece = writing.pieces[i];
            if (piece.size() == 1) {
                std::cout.put(piece[0]);
            } else {
                std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            }
            if (writing.flushAfter[i]) {
                std::cout.flush();
            }
        }
        std::cout.flush();
        _exit(std::cout && outputbuffer::failure() == 0 ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rule: each piece with write(2) as it comes.
void writePlainly(const std::filesystem::path& path, const Writing& writing) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    auto writeAll = [fd](const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(put, 0);
            done += static_cast<std::size_t>(put);
        }
    };
    writeAll(writing.prefix);
    for (const std::string& piece : writing.pieces) {
        writeAll(piece);
    }
    close(fd);
}

// The pair compared: standard output's buffer into a regular file, whose
// full buffers end at multiples of 256 KiB of the file (the aligned writing
// of outputbuffer.cpp), against plain writes of the same pieces: the same
// file bytes, for pieces of many sizes around the buffer's, flushes at
// uneven offsets and files that start at offsets on and off the boundaries.
TEST(OutputBufferIntoAFile, GivesTheFileBytesOfPlainWrites) {
    const std::filesystem::path dir = sandbox::makeTemporaryDirectory("zentrocalc-output-");
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Writing writing = seededWriting(seed);
        writePlainly(dir / "plain", writing);
        ASSERT_EQ(writeThroughTheBuffer(dir / "buffered", writing), 0) << "seed " << seed;
        const std::string plain = filebytes::readFile(dir / "plain");
        const std::string buffered = filebytes::readFile(dir / "buffered");
        EXPECT_EQ(buffered.size(), plain.size()) << "seed " << seed;
        EXPECT_TRUE(buffered == plain) << "seed " << seed;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
