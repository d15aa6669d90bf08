// The command history: every command line of the run in memory, and one line
// per command in a text file in the working directory that outlives the run.
//
// The list is not kept in step with the file: loading appends the whole file
// to the list again, so a view shows this run's lines twice. The list keeps
// such a copy of the file as where it stands and what it was (its length, the
// file's identity then, and a digest of its bytes once they have been read),
// not as its lines, and a view reads the file again to print it: a history of
// any size is shown in a small, fixed amount of memory, a block at a time.
// [decision: history-copies-by-reference]
//
// The file is used only when it is a regular file itself: a FIFO, a device,
// a directory or a symbolic link in its place is left alone. Every file error
// and every failure to allocate is silent; the in-memory part of an
// operation happens whenever memory allows.
// [decision: history-regular-file]
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "outcome.h"

namespace memoryh {

// The history file, relative to the working directory at each access.
extern std::string history_file;

// This run's command lines, in the order of appending.
extern std::vector<std::string> function_history;

// Appends line to the list and, followed by a newline, to the file (created
// when missing, never truncated). The line and its newline reach the file in
// one write, so that runs sharing the file never cut each other's lines; a
// file whose last byte is not a newline gets one first; an append that cannot
// be written whole is taken back, so the file only ever holds whole lines.
// [decision: history-one-write]
void insert_function(const std::string& line);

// Appends a copy of the file, as it is now, to the list; a last line without
// a newline counts. A missing or unreadable file adds nothing.
void load_history();

// How a view shows the bytes of the entries.
enum class Shown {
    // Byte for byte: for pipes and files.
    kAsTheyAre,
    // The C0 and C1 control characters other than the line end and the tab
    // in a visible form: ^@ to ^_ for the bytes 0x00 to 0x1F, ^? for 0x7F,
    // <80> to <9F> for the bytes 0x80 to 0x9F. For a terminal, which such a
    // byte would drive instead of showing it.
    kControlsVisible,
    // As kControlsVisible, for a UTF-8 terminal: each valid UTF-8 character
    // but an encoded C1 control (U+0080 to U+009F) is shown whole, its bytes
    // from 0x80 to 0x9F included, which byte by byte would tear it apart.
    kControlsVisibleInUtf8,
};

enum class Reason {
    // The stream failed (standard output does after one of its writes
    // failed, and once Ctrl-C cancels the command): the view stopped at the
    // block it refused.
    kOutputFailed,
    // No memory for the view's buffers: nothing was written.
    kNoMemory,
};

// Writes to out the heading "Cronologia delle funzioni: " and then the list,
// one entry per line, in blocks of a fixed size. A copy whose bytes the file
// no longer starts with (another run cleared or rewrote it) shows nothing.
// Fails when out does, or with kNoMemory when the view's buffers cannot be
// had.
// [decision: history-view-streams]
outcome::Status<Reason> printHistory(std::ostream& out, Shown shown);

// printHistory on standard output, every byte as it is.
void print_history();

// Empties the list, the copies of the file in it, and the file.
// [decision: history-clear-forgets]
void clear_history();

// Empties the list, this run's lines and the copies of the file alike, and
// leaves the file alone: a fresh list for a caller that starts over within
// one process, as the tests do.
void forget_list();

// The end of the file: at most its last maxBytes bytes before the offset
// before (the whole file's end when that is beyond it), read whatever the
// file's size, where they start and whether their first line is cut (bytes
// come before them). Empty when the file is missing or not a regular file.
// For recall at the terminal, which reads further back piece by piece; it
// changes nothing in the list.
struct Tail {
    std::string bytes;
    bool cut = false;
    std::uint64_t from = 0;
};
Tail readTail(std::size_t maxBytes, std::uint64_t before = UINT64_MAX);

}  // namespace memoryh
