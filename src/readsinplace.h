// The console's reads in place, the fast path beside the stream's reads
// (console.h has the numbers' part, takeHeldNumber and readThrough, which the
// read templates there need). Only console.cpp uses this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console::readsinplace {

// getline's result for a line whose newline is held: the line without it,
// the newline taken. False, with nothing taken, where getline must read it
// (also when line cannot be given the memory: getline then meets the same
// want of memory, and reports it).
bool takeLine(std::string& line);

// A line whose newline is held, viewed in the buffer and taken; nullopt,
// with nothing taken, where the stream must read it. The view holds until
// the next read.
std::optional<std::string_view> takeLineView();

}  // namespace console::readsinplace
