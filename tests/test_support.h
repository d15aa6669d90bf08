// Helpers for the unit tests: run a piece of the program against a given
// standard input, and work inside a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <streambuf>
#include <string>

#include "file_bytes.h"

namespace testsupport {

// Runs body with standard input reading input and returns all it printed on
// standard output. Standard input's state is cleared before and after.
std::string runWithConsole(const std::function<void()>& body, const std::string& input = "");

using filebytes::readFile;
using filebytes::splitLines;
using filebytes::writeFile;

// A stream buffer that takes limit bytes and then refuses every byte, as
// standard output does once one of its writes failed or Ctrl-C cancelled the
// command. It counts the bytes offered after its first refusal, which a
// writer that stops at the block refused never offers.
class RefusingBuffer : public std::streambuf {
public:
    explicit RefusingBuffer(std::size_t limit) : limit_(limit) {}
    std::size_t offeredAfterRefusing = 0;

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type overflow(int_type ch) override;

private:
    std::size_t limit_;
    std::size_t taken_ = 0;
    bool refused_ = false;
};

// A fixture that runs each test in a fresh temporary working directory,
// removed afterwards.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir;

private:
    std::filesystem::path previous;
};

}  // namespace testsupport
