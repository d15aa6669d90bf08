// The command history: every command line of the run in memory, and one line
// per command in a text file in the working directory that outlives the run.
//
// The list is not kept in step with the file: loading appends the whole file
// to the list again, so a view shows this run's lines twice. The list keeps
// such a copy of the file as where it stands and what it was (its length and
// a digest of its bytes), not as its lines, and a view reads the file again
// to print it: a history of any size is shown in a small, fixed amount of
// memory.
//
// The file is used only when it is a regular file itself: a FIFO, a device,
// a directory or a symbolic link in its place is left alone. Every file error
// and every failure to allocate is silent; the in-memory part of an
// operation happens whenever memory allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace memoryh {

// The history file, relative to the working directory at each access.
extern std::string history_file;

// This run's command lines, in the order of appending.
extern std::vector<std::string> function_history;

// A copy of the file that a load added to the list: it follows the first
// `after` command lines, and it is the first `length` bytes of the file,
// whose digest was `digest`.
struct FileCopy {
    std::size_t after;
    std::uint64_t length;
    std::uint64_t digest;
};

// The copies of the file in the list, in the order of loading.
extern std::vector<FileCopy> file_copies;

// Appends line to the list and, followed by a newline, to the file (created
// when missing, never truncated). The line and its newline reach the file in
// one write, so that runs sharing the file never cut each other's lines; a
// file whose last byte is not a newline gets one first; an append that cannot
// be written whole is taken back, so the file only ever holds whole lines.
void insert_function(const std::string& line);

// Appends a copy of the file, as it is now, to the list; a last line without
// a newline counts. A missing or unreadable file adds nothing.
void load_history();

// Prints the heading "Cronologia delle funzioni: " and then the list, one entry
// per line. A copy whose bytes the file no longer starts with (another run
// cleared or rewrote it) prints nothing.
void print_history();

// Empties the list and the file.
void clear_history();

}  // namespace memoryh
