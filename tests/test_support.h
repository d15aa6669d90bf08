// Helpers for the unit tests: run a piece of the program against a given
// standard input, and work inside a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_bytes.h"

namespace testsupport {

// Runs body with standard input reading input and returns all it printed on
// standard output. Standard input's state is cleared before and after.
std::string runWithConsole(const std::function<void()>& body, const std::string& input = "");

using filebytes::readFile;
using filebytes::splitLines;
using filebytes::writeFile;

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
