#include "test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace testsupport {

std::string runWithConsole(const std::function<void()>& body, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::streambuf* oldIn = std::cin.rdbuf(in.rdbuf());
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::cin.clear();
    body();
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cin.clear();
    return out.str();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

void TempDirTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zentrocalc-unit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
}

void TempDirTest::TearDown() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace testsupport
