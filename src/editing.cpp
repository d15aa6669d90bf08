// The line editor at the terminal: keys in, frames out, recall lists kept.
#include "editing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "lineedit.h"
#include "memory.h"
#include "terminal.h"

namespace editing {

namespace {

// Completion lists no more names than this from one folder.
constexpr std::size_t kMostCandidates = 10000;

// A SIGINT while a line is edited is the key it stands for.
constexpr char kCtrlC = '\x03';

// Draws the line again: from the row the prompt now starts on, when the
// window's width changed since the last frame.
void draw(lineedit::State& state) {
    const std::size_t columns = terminal::screenColumns();
    if (state.drawnColumns != 0 && columns != state.drawnColumns) {
        terminal::writeBytes(lineedit::renderResized(state, columns).bytes);
    } else {
        terminal::writeBytes(lineedit::render(state, columns).bytes);
    }
}

// Back from a stop: the shell has written on the screen meanwhile and the
// window may have changed; the whole prompt and the line are drawn afresh on
// the row the cursor now stands on.
void drawAfresh(lineedit::State& state) {
    terminal::writeBytes("\r" + lineedit::renderFresh(state, terminal::screenColumns()).bytes);
}

void finishRow(lineedit::State& state, const char* text) {
    terminal::writeBytes(lineedit::renderFinished(state, terminal::screenColumns(), text));
    terminal::rowEnded();
}

// Tab: the name before the cursor completed, or on a second Tab the names
// listed under the line, which is then drawn again below them; many names
// are listed only once the question below the line is answered.
void completeFileName(lineedit::State& state) {
    switch (lineedit::complete(state,
                               fileNameCandidates(lineedit::wordBeforeCursor(state), state.utf8))) {
        case lineedit::Completion::kDone: draw(state); break;
        case lineedit::Completion::kBell: terminal::writeBytes("\a"); break;
        case lineedit::Completion::kList:
            terminal::writeBytes(lineedit::renderHeldList(state, terminal::screenColumns()));
            break;
        case lineedit::Completion::kQuestion: {
            const std::string question = lineedit::completionQuestion(state.heldNames.size());
            std::string screen;
            if (state.utf8) {
                terminal::Utf8Repair repair;
                terminal::repairUtf8(repair, question.data(), question.size(), screen);
                terminal::settleUtf8(repair, screen);
            } else {
                screen = question;
            }
            terminal::writeBytes("\r\n" + screen);
            break;
        }
    }
}

// The next key from the pending bytes, waiting for the rest of one whose
// start has come; false when there is no whole key to take.
bool nextKey(Session& session, std::size_t& at, lineedit::Key& key, lineedit::State& state) {
    for (;;) {
        const std::string_view bytes = std::string_view(session.pending).substr(at);
        if (bytes.empty()) {
            return false;
        }
        lineedit::Decoded decoded = lineedit::decodeKey(session.utf8, bytes, false);
        if (!decoded.complete) {
            const terminal::Arrival arrival = terminal::readBytes(session.pending, decoded.waitMs);
            if (arrival == terminal::Arrival::kBytes) {
                continue;
            }
            if (arrival == terminal::Arrival::kInterrupted) {
                session.pending += kCtrlC;
                continue;
            }
            if (arrival == terminal::Arrival::kScreenChanged) {
                draw(state);
                continue;
            }
            if (arrival == terminal::Arrival::kResumed) {
                drawAfresh(state);
                continue;
            }
            decoded = lineedit::decodeKey(session.utf8, bytes, true);
        }
        at += decoded.used;
        key = std::move(decoded.key);
        return true;
    }
}

enum class Step { kGoOn, kDone };

// What an effect does beyond the frame; kDone with read filled once the line
// is over. drawn tells whether the screen needs no further frame.
Step carryOut(lineedit::Effect effect, lineedit::State& state, AnswerKind kind, LineRead& read,
              bool& drawn, std::deque<std::string>& pastedLines) {
    drawn = false;
    switch (effect) {
        case lineedit::Effect::kLine: {
            // A paste's lines: the first now, the others one by one after it.
            std::vector<std::string> lines = lineedit::splitLines(state.line);
            state.line = std::move(lines.front());
            for (std::size_t i = 1; i < lines.size(); ++i) {
                pastedLines.push_back(std::move(lines[i]));
            }
            finishRow(state, "\n");
            read = {LineRead::Outcome::kLine, state.line};
            return Step::kDone;
        }
        case lineedit::Effect::kCancel:
            finishRow(state, "^C\n");
            if (kind != AnswerKind::kCommand) {
                read = {LineRead::Outcome::kCancel, {}};
                return Step::kDone;
            }
            {
                lineedit::State fresh =
                    lineedit::startLine(state.utf8, state.prompt, std::move(state.recall));
                fresh.completesFileNames = kind == AnswerKind::kFileName;
                fresh.cut = std::move(state.cut);
                fresh.lastQuery = std::move(state.lastQuery);
                state = std::move(fresh);
            }
            terminal::writeBytes(lineedit::renderFresh(state, terminal::screenColumns()).bytes);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kEnd: read = {LineRead::Outcome::kEnd, {}}; return Step::kDone;
        case lineedit::Effect::kClearScreen:
            terminal::writeBytes("\x1b[H\x1b[2J" +
                                 lineedit::renderFresh(state, terminal::screenColumns()).bytes);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kStop:
            // Back from the stop, the terminal reports a change of the screen
            // once it is the program's again: the line is drawn then.
            terminal::stopAsTheTerminalWould();
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kComplete:
            draw(state);  // the keys before Tab, before anything below the line
            completeFileName(state);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kShowList:
            terminal::writeBytes(lineedit::renderHeldList(state, terminal::screenColumns()));
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kNothing: drawn = true; return Step::kGoOn;
        case lineedit::Effect::kRedraw: return Step::kGoOn;
    }
    return Step::kGoOn;
}

// Keys until one ends the line. Keys that came together are drawn once.
LineRead editUntilDone(Session& session, lineedit::State& state, AnswerKind kind) {
    draw(state);
    for (;;) {
        std::size_t at = 0;
        bool drawn = true;
        lineedit::Key key;
        while (nextKey(session, at, key, state)) {
            LineRead read;
            if (carryOut(lineedit::applyKey(state, key), state, kind, read, drawn,
                         session.pastedLines) == Step::kDone) {
                session.pending.erase(0, at);
                return read;
            }
        }
        session.pending.clear();
        if (!drawn) {
            draw(state);
        }
        const terminal::Arrival arrival = terminal::readBytes(session.pending, -1);
        if (arrival == terminal::Arrival::kEnd) {
            return {LineRead::Outcome::kEnd, {}};
        }
        if (arrival == terminal::Arrival::kInterrupted) {
            session.pending += kCtrlC;
        }
        if (arrival == terminal::Arrival::kScreenChanged) {
            draw(state);
        }
        if (arrival == terminal::Arrival::kResumed) {
            drawAfresh(state);
        }
    }
}

}  // namespace

LineRead readLine(Session& session, const std::string& prompt, AnswerKind kind) {
    if (kind == AnswerKind::kCommand && !session.earlierRunsRead) {
        session.earlierRunsRead = true;
        std::vector<std::string> commands = earlierCommands(memoryh::history_file, session.utf8);
        for (const std::string& line : session.commands) {
            lineedit::remember(commands, line);
        }
        session.commands = std::move(commands);
    }
    std::vector<std::string> noRecall;
    std::vector<std::string>& list = kind == AnswerKind::kCommand  ? session.commands
                                     : kind == AnswerKind::kSecret ? noRecall
                                                                   : session.answers;
    lineedit::State state = lineedit::startLine(session.utf8, prompt, std::move(list));
    state.completesFileNames = kind == AnswerKind::kFileName;
    state.afterReturn = session.afterReturn;
    // The last cut and search go from line to line, but never into or out
    // of the secret's line.
    if (kind != AnswerKind::kSecret) {
        state.cut = std::move(session.cut);
        state.lastQuery = std::move(session.lastQuery);
    }
    LineRead read;
    if (!session.pastedLines.empty()) {
        // The next line of a paste that Enter sent: shown as typed, and read.
        state.line = std::move(session.pastedLines.front());
        session.pastedLines.pop_front();
        finishRow(state, "\n");
        read = {LineRead::Outcome::kLine, state.line};
    } else {
        terminal::takeForEditing();
        read = editUntilDone(session, state, kind);
        terminal::release();
    }
    if (read.outcome != LineRead::Outcome::kLine) {
        session.pastedLines.clear();  // a cancel or the end drops what was pasted
    }
    list = std::move(state.recall);
    session.afterReturn = read.outcome == LineRead::Outcome::kLine && state.endedByReturn;
    if (kind != AnswerKind::kSecret) {
        session.cut = std::move(state.cut);
        session.lastQuery = std::move(state.lastQuery);
    }
    if (read.outcome == LineRead::Outcome::kLine && kind != AnswerKind::kSecret) {
        lineedit::remember(list, read.line);
    }
    return read;
}

std::vector<std::string> earlierCommands(const std::string& fileName, bool utf8) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return {};
    }
    // From the end back, a piece at a time: the lines whole in what was
    // read so far, the start of the line cut by the piece kept for the next
    // one, unless it is longer than any line recalled (then skipped to its
    // start).
    std::vector<std::string> lines;  // oldest first
    std::string cut;
    bool skippingLongLine = false;
    std::size_t at = static_cast<std::size_t>(status.st_size);
    std::size_t scanned = 0;
    while (at > 0 && lines.size() < kEarlierCommands && scanned < kMostHistoryBytesScanned) {
        const std::size_t size = std::min(kHistoryTailBytes, at);
        at -= size;
        scanned += size;
        std::string piece(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t done =
                pread(fd, piece.data() + got, size - got, static_cast<off_t>(at + got));
            if (done <= 0) {
                break;
            }
            got += static_cast<std::size_t>(done);
        }
        if (got < size) {
            break;  // the file shrank or failed: what was read stands
        }
        if (skippingLongLine) {
            const std::size_t lastEnd = piece.rfind('\n');
            if (lastEnd == std::string::npos) {
                continue;
            }
            piece.resize(lastEnd + 1);
            skippingLongLine = false;
        } else {
            piece += cut;
        }
        std::size_t start = 0;
        cut.clear();
        if (at > 0) {
            const std::size_t firstEnd = piece.find('\n');
            start = firstEnd == std::string::npos ? piece.size() : firstEnd + 1;
            cut = piece.substr(0, std::min(firstEnd, piece.size()));
            if (cut.size() > kLongestRecalledLine) {
                cut.clear();
                skippingLongLine = true;
            }
        }
        std::vector<std::string> older = lineedit::recallLinesFromTail(
            utf8, std::string_view(piece).substr(start), false, kEarlierCommands);
        if (!older.empty() && !lines.empty() && older.back() == lines.front()) {
            older.pop_back();  // a repeat across two pieces
        }
        lines.insert(lines.begin(), older.begin(), older.end());
    }
    close(fd);
    if (lines.size() > kEarlierCommands) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kEarlierCommands));
    }
    return lines;
}

std::vector<std::string> fileNameCandidates(const std::string& word, bool utf8) {
    namespace fs = std::filesystem;
    const std::size_t slash = word.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
    const std::string start = word.substr(folder.size());
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && entry != fs::directory_iterator() && names.size() < kMostCandidates;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, start.size(), start) != 0 || (start.empty() && name[0] == '.') ||
            name.find(' ') != std::string::npos || !lineedit::typeable(utf8, name)) {
            continue;
        }
        std::error_code kindError;
        const bool isFolder = entry->is_directory(kindError);
        names.push_back(folder + name + (isFolder ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace editing
