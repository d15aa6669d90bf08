// Editing one line at the terminal: the line editor (lineedit.h) fed with the
// bytes the terminal sends and drawn on it, the recall lists of the run, the
// command lines of earlier runs from the history file, and the file names
// that Tab completes. The console calls it with the prompt on the screen and
// the kind of answer it reads; only where the editor runs (terminal.h).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace editing {

// The kind of answer a read is for: it chooses the recall list (command lines
// or answers) and whether Tab completes a file name.
// A secret (the cipher's key) recalls nothing and is never kept for recall:
// no later Up or Ctrl-R can show it.
enum class AnswerKind { kCommand, kAnswer, kFileName, kSecret };

struct LineRead {
    enum class Outcome {
        kLine,    // Enter: line holds what was typed
        kEnd,     // Ctrl-D on an empty line, or the terminal's input ended
        kCancel,  // Ctrl-C in a dialogue
    };
    Outcome outcome = Outcome::kEnd;
    std::string line;
};

// What the editor keeps from one line to the next.
struct Session {
    bool utf8 = false;
    std::string pending;                // bytes read, not yet keys
    std::vector<std::string> commands;  // oldest first
    std::vector<std::string> answers;
    bool earlierRunsRead = false;
    bool afterReturn = false;  // the last line ended with a CR alone
    // The lines of a paste after the one Enter sent: each is read next as if
    // typed and entered.
    std::deque<std::string> pastedLines;
    std::string cut;  // the editor's last cut and search
    std::string lastQuery;
};

// Up at the command prompt reaches at most this many command lines of
// earlier runs. The file is read from its end back in pieces of
// kHistoryTailBytes until they are found, the start of the file is reached,
// or kMostHistoryBytesScanned were read; a line longer than
// kLongestRecalledLine is skipped.
constexpr std::size_t kEarlierCommands = 1000;
constexpr std::size_t kHistoryTailBytes = 64 * 1024;
constexpr std::size_t kLongestRecalledLine = 64 * 1024;
constexpr std::size_t kMostHistoryBytesScanned = 16 * 1024 * 1024;

// Edits one line after prompt, the screen form of what stands before it on
// its row, in raw mode, and adds the line to the recall list of its kind. At
// the command prompt Ctrl-C drops the line and starts afresh; elsewhere it is
// the outcome kCancel. The first command prompt of a run reads the command
// lines of earlier runs from the history file.
LineRead readLine(Session& session, const std::string& prompt, AnswerKind kind);

// The command lines of earlier runs: those at the end of the history file
// fileName, read back as far as it takes, whatever its size; none when it is
// missing or not a regular file.
std::vector<std::string> earlierCommands(const std::string& fileName, bool utf8);

// The names that complete word in the file system: those in word's folder
// (the working one when it names none) that start with what follows the
// folder, each as word's folder and the name, with "/" after a folder's.
// Hidden names only when asked for with a ".", and none that holds a blank or
// that the keys could not type. Sorted.
std::vector<std::string> fileNameCandidates(const std::string& word, bool utf8);

}  // namespace editing
