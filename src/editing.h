// Editing one line at the terminal: the line editor (lineedit.h) fed with the
// bytes the terminal sends and drawn on it, the recall lists of the run, the
// command lines of earlier runs from the history file, and the file names
// that Tab completes. The console calls it with the prompt on the screen and
// the kind of answer it reads; only where the editor runs (terminal.h).
//
// The terminal is reached only through a Port: the program gives the real
// one (terminal::editorPort()), tests a fake that plays typed bytes and
// keeps what is drawn.
// [decision: recall-earlier-runs] [decision: tab-completion]
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace editing {

// --- The terminal as the editor sees it ------------------------------------

enum class Arrival {
    kBytes,          // some bytes were added
    kNothingInTime,  // the wait ran out
    kEnd,            // the terminal's input has ended
    kScreenChanged,  // a resize: draw the line again
    kResumed,        // back from a stop: draw the whole prompt and the line afresh
    kInterrupted,    // SIGINT came (from outside, or a Ctrl-C the terminal
                     // turned into it just before raw mode): taken as Ctrl-C
};

class Port {
public:
    virtual ~Port() = default;

    // Adds to into what the terminal sends, waiting at most timeoutMs (-1: as
    // long as it takes).
    virtual Arrival read(std::string& into, int timeoutMs) = 0;

    // Writes bytes to the terminal at once.
    virtual void write(const std::string& bytes) = 0;

    // The window's width.
    virtual std::size_t columns() = 0;

    // Raw mode, with the signals that must give the terminal back, from
    // takeRaw() to giveBack().
    virtual void takeRaw() = 0;
    virtual void giveBack() = 0;

    // Ctrl-Z in raw mode: the program stops as the terminal would stop it,
    // the settings given back first; returns once it runs again, and the next
    // read reports kResumed once the terminal is the program's again.
    virtual void stop() = 0;
    // The screen form of a text of the program (its Latin-1 bytes), as the
    // terminal shows it.
    virtual std::string screenForm(const std::string& text) = 0;
};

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
    std::string cut;           // the editor's last cut and search
    std::string lastQuery;
    // The lines of a paste after the one Enter sent: each is read next as if
    // typed and entered.
    std::deque<std::string> pastedLines;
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

// Edits one line on port after prompt, the screen form of what stands before
// it on its row, in raw mode, and adds the line to the recall list of its
// kind. At the command prompt Ctrl-C drops the line and starts afresh;
// elsewhere it is the outcome kCancel. The line's row is ended on the screen
// (with "\n", or "^C\n") except at kEnd. The first command prompt of a run
// reads the command lines of earlier runs from the history file. A line that
// holds pasted line ends is read up to the first; the lines after it are the
// next reads, each drawn as if typed and entered, without raw mode. The last
// cut and search go from line to line of the session, never into or out of
// a secret's.
LineRead readLine(Port& port, Session& session, const std::string& prompt, AnswerKind kind);

// The command lines of earlier runs: those at the end of the history file
// (memory.h), read back as far as it takes, whatever its size, without the
// first line a piece cuts unless the piece before completes it; none when the
// file is missing or not a regular file.
std::vector<std::string> earlierCommands(bool utf8);

// The names that complete word in the file system: those in word's folder
// (the working one when it names none) that start with what follows the
// folder, each as word's folder and the name, with "/" after a folder's.
// Hidden names only when asked for with a ".", and none that holds a blank or
// that the keys could not type. Sorted.
std::vector<std::string> fileNameCandidates(const std::string& word, bool utf8);

}  // namespace editing
