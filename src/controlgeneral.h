// The two input checks: the shape of a command line, and the number check
// that finishes a line after a number read. The number check is the one place
// where a failed read of standard input is recovered: every read of the
// console that checks or recovers goes through it.
// [decision: number-check-once]
#pragma once

#include <string>

namespace controlgeneral {

// True when text holds no blank (code 32; tabs do not count) and is at most
// one byte long. The empty string passes.
bool isOneorWord(std::string text);

// Finishes the current input line of standard input after a number read.
// False when the read failed: the error state is then cleared and the rest of
// the line dropped (nothing is dropped once the input has ended, which stays
// reported). False too when anything, even a blank, followed the number; the
// rest of the line is consumed either way, without being held in memory. The
// value is not examined.
bool isNumber(int value);

}  // namespace controlgeneral
