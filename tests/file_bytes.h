// Whole-file reads and writes, byte for byte, shared by the unit tests, the
// transcript harness and the fuzzers.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace filebytes {

// The whole content of a file, or "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Replaces the file's content with content, creating it when missing.
inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

}  // namespace filebytes
