// The command history: every command line of the run in memory, and one line
// per command in a text file in the working directory that outlives the run.
//
// The list is not kept in step with the file: loading appends the whole file
// to the list again, so a view shows this run's lines twice. Every file error
// is silent; the in-memory part of an operation always happens.
#pragma once

#include <string>
#include <vector>

namespace memoryh {

// The history file, relative to the working directory at each access.
extern std::string history_file;

// The in-memory list, in the order of appending.
extern std::vector<std::string> function_history;

// Appends line to the list and, followed by a newline, to the file (created
// when missing, never truncated).
void insert_function(const std::string& line);

// Appends every line of the file to the list; a last line without a newline
// counts. A missing or unreadable file adds nothing.
void load_history();

// Prints the heading "Cronologia delle funzioni: " and then the list, one entry
// per line.
void print_history();

// Empties the list and the file.
void clear_history();

}  // namespace memoryh
