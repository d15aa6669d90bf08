// Helpers shared by the libFuzzer targets: tool functions print to
// std::cout, which a target sends to a discarding buffer or to a string, and
// a finding is reported by aborting so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace fuzzsupport {

// Swallows every character; formatting still runs, so its code is covered.
struct DiscardBuffer : std::streambuf {
    int_type overflow(int_type ch) override {
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        return count;
    }
};

// Sends std::cout to buffer for the lifetime of the object; the stream's
// state is cleared on the way back so one input cannot spoil the next.
struct CoutRedirect {
    explicit CoutRedirect(std::streambuf* buffer) : previous(std::cout.rdbuf(buffer)) {}
    ~CoutRedirect() {
        std::cout.rdbuf(previous);
        std::cout.clear();
    }
    CoutRedirect(const CoutRedirect&) = delete;
    CoutRedirect& operator=(const CoutRedirect&) = delete;
    std::streambuf* previous;
};

// A broken contract: the message goes to standard error and abort() makes
// libFuzzer save the input as a crash file.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "contract broken: %s\n", what.c_str());
    std::abort();
}

inline void require(bool condition, const std::string& what) {
    if (!condition) {
        fail(what);
    }
}

// The input as text, NUL and all bytes above 127 included.
inline std::string asText(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits text at its first newline: the part before it and the rest.
inline std::pair<std::string, std::string> splitFirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        return {text, ""};
    }
    return {text.substr(0, end), text.substr(end + 1)};
}

}  // namespace fuzzsupport
