// The two input checks: the shape of a command line, and the number check
// that finishes a line after a number read.
#pragma once

#include <string>

namespace controlgeneral {

// True when text holds no blank (code 32; tabs do not count) and is at most
// one byte long. The empty string passes.
bool isOneorWord(std::string text);

// Finishes the current input line after a number read. False when the read
// failed (the error state is then cleared and the line dropped) or when
// anything, even a blank, followed the number. The value is not examined.
bool isNumber(int value);

}  // namespace controlgeneral
