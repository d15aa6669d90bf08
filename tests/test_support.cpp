// Helpers for the unit tests.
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
    // The streams must get their own buffers back before in and out, which are local, are
    // destroyed.
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cin.clear();
    return out.str();
}

std::streamsize RefusingBuffer::xsputn(const char*, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    // A block is taken whole or not at all: with limit 10 and 8 taken, 3 more bytes are refused,
    // and after that even 1 is.
    if (refused_ || taken_ + size > limit_) {
        // Still the old refused_, so the first refused block adds 0.
        offeredAfterRefusing += refused_ ? size : 0;
        refused_ = true;
        return 0;
    }
    taken_ += size;
    return count;
}

RefusingBuffer::int_type RefusingBuffer::overflow(int_type ch) {
    // Null works here because xsputn counts bytes without reading them.
    return xsputn(nullptr, 1) == 1 ? ch : traits_type::eof();
}

void TempDirTest::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zentrocalc-unit-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then names the new directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
}

void TempDirTest::TearDown() {
    // Leaves dir before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace testsupport
