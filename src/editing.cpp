// The line editor at the terminal: keys in, frames out, recall lists kept.
#include "editing.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "lineedit.h"
#include "memory.h"

namespace editing {

namespace {

// Completion lists no more names than this from one folder.
constexpr std::size_t kMostCandidates = 10000;

// A SIGINT while a line is edited is the key it stands for.
constexpr char kCtrlC = '\x03';

// Draws the line again: from the row the prompt now starts on, when the
// window's width changed since the last frame.
void draw(Port& port, lineedit::State& state) {
    const std::size_t columns = port.columns();
    if (state.drawnColumns != 0 && columns != state.drawnColumns) {
        port.write(lineedit::renderResized(state, columns).bytes);
    } else {
        port.write(lineedit::render(state, columns).bytes);
    }
}

// Back from a stop: the shell has written on the screen meanwhile and the
// window may have changed; the whole prompt and the line are drawn afresh on
// the row the cursor now stands on.
void drawAfresh(Port& port, lineedit::State& state) {
    port.write("\r" + lineedit::renderFresh(state, port.columns()).bytes);
}

void finishRow(Port& port, lineedit::State& state, const char* text) {
    port.write(lineedit::renderFinished(state, port.columns(), text));
}

// Tab: the name before the cursor completed, or on a second Tab the names
// listed under the line, which is then drawn again below them; many names
// are listed only once the question below the line is answered.
void completeFileName(Port& port, lineedit::State& state) {
    switch (lineedit::complete(state,
                               fileNameCandidates(lineedit::wordBeforeCursor(state), state.utf8))) {
        case lineedit::Completion::kDone: draw(port, state); break;
        case lineedit::Completion::kBell: port.write("\a"); break;
        case lineedit::Completion::kList:
            port.write(lineedit::renderHeldList(state, port.columns()));
            break;
        case lineedit::Completion::kQuestion:
            port.write("\r\n" +
                       port.screenForm(lineedit::completionQuestion(state.heldNames.size())));
            break;
    }
}

// What a read brings besides bytes: true when the caller should look at the
// pending bytes again.
bool takeArrival(Port& port, Session& session, lineedit::State& state, Arrival arrival) {
    switch (arrival) {
        case Arrival::kBytes: return true;
        case Arrival::kScreenChanged: draw(port, state); return true;
        case Arrival::kResumed: drawAfresh(port, state); return true;
        case Arrival::kInterrupted: session.pending += kCtrlC; return true;
        case Arrival::kNothingInTime:
        case Arrival::kEnd: return false;
    }
    return false;
}

// The next key from the pending bytes, waiting for the rest of one whose
// start has come; false when there is no whole key to take.
bool nextKey(Port& port, Session& session, std::size_t& at, lineedit::Key& key,
             lineedit::State& state) {
    for (;;) {
        const std::string_view bytes = std::string_view(session.pending).substr(at);
        if (bytes.empty()) {
            return false;
        }
        lineedit::Decoded decoded = lineedit::decodeKey(session.utf8, bytes, false);
        if (!decoded.complete) {
            const Arrival arrival = port.read(session.pending, decoded.waitMs);
            if (takeArrival(port, session, state, arrival)) {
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
Step carryOut(Port& port, Session& session, lineedit::Effect effect, lineedit::State& state,
              AnswerKind kind, LineRead& read, bool& drawn) {
    drawn = false;
    switch (effect) {
        case lineedit::Effect::kLine: {
            // A paste's lines: the first now, the others one by one after it.
            std::vector<std::string> lines = lineedit::splitLines(state.line);
            state.line = std::move(lines.front());
            for (std::size_t i = 1; i < lines.size(); ++i) {
                session.pastedLines.push_back(std::move(lines[i]));
            }
            finishRow(port, state, "\n");
            read = {LineRead::Outcome::kLine, state.line};
            return Step::kDone;
        }
        case lineedit::Effect::kCancel: {
            finishRow(port, state, "^C\n");
            if (kind != AnswerKind::kCommand) {
                read = {LineRead::Outcome::kCancel, {}};
                return Step::kDone;
            }
            lineedit::State fresh =
                lineedit::startLine(state.utf8, state.prompt, std::move(state.recall));
            fresh.completesFileNames = kind == AnswerKind::kFileName;
            fresh.cut = std::move(state.cut);
            fresh.lastQuery = std::move(state.lastQuery);
            state = std::move(fresh);
            port.write(lineedit::renderFresh(state, port.columns()).bytes);
            drawn = true;
            return Step::kGoOn;
        }
        case lineedit::Effect::kEnd: read = {LineRead::Outcome::kEnd, {}}; return Step::kDone;
        case lineedit::Effect::kClearScreen:
            port.write("\x1b[H\x1b[2J" + lineedit::renderFresh(state, port.columns()).bytes);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kStop:
            // Back from the stop, the terminal reports it once it is the
            // program's again: the prompt and the line are drawn then.
            port.stop();
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kComplete:
            draw(port, state);  // the keys before Tab, before anything below the line
            completeFileName(port, state);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kShowList:
            port.write(lineedit::renderHeldList(state, port.columns()));
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kNothing: drawn = true; return Step::kGoOn;
        case lineedit::Effect::kRedraw: return Step::kGoOn;
    }
    return Step::kGoOn;
}

// Keys until one ends the line. Keys that came together are drawn once.
LineRead editUntilDone(Port& port, Session& session, lineedit::State& state, AnswerKind kind) {
    draw(port, state);
    for (;;) {
        std::size_t at = 0;
        bool drawn = true;
        lineedit::Key key;
        while (nextKey(port, session, at, key, state)) {
            LineRead read;
            if (carryOut(port, session, lineedit::applyKey(state, key), state, kind, read, drawn) ==
                Step::kDone) {
                session.pending.erase(0, at);
                return read;
            }
        }
        session.pending.clear();
        if (!drawn) {
            draw(port, state);
        }
        const Arrival arrival = port.read(session.pending, -1);
        if (arrival == Arrival::kEnd) {
            return {LineRead::Outcome::kEnd, {}};
        }
        takeArrival(port, session, state, arrival);
    }
}

}  // namespace

LineRead readLine(Port& port, Session& session, const std::string& prompt, AnswerKind kind) {
    if (kind == AnswerKind::kCommand && !session.earlierRunsRead) {
        session.earlierRunsRead = true;
        std::vector<std::string> commands = earlierCommands(session.utf8);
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
    if (kind != AnswerKind::kSecret) {
        state.cut = std::move(session.cut);
        state.lastQuery = std::move(session.lastQuery);
    }
    LineRead read;
    if (!session.pastedLines.empty()) {
        // The next line of a paste that Enter sent: shown as typed, and read.
        state.line = std::move(session.pastedLines.front());
        session.pastedLines.pop_front();
        finishRow(port, state, "\n");
        read = {LineRead::Outcome::kLine, state.line};
    } else {
        port.takeRaw();
        read = editUntilDone(port, session, state, kind);
        port.giveBack();
    }
    if (read.outcome != LineRead::Outcome::kLine) {
        session.pastedLines.clear();  // a cancel or the end drops what was pasted
    }
    session.afterReturn = read.outcome == LineRead::Outcome::kLine && state.endedByReturn;
    if (kind != AnswerKind::kSecret) {
        session.cut = std::move(state.cut);
        session.lastQuery = std::move(state.lastQuery);
    }
    list = std::move(state.recall);
    if (read.outcome == LineRead::Outcome::kLine && kind != AnswerKind::kSecret) {
        lineedit::remember(list, read.line);
    }
    return read;
}

std::vector<std::string> earlierCommands(bool utf8) {
    // From the end back, a piece at a time: the lines whole in what was read
    // so far, the start of the line cut by the piece kept for the next one,
    // unless it is longer than any line recalled (then skipped to its start).
    std::vector<std::string> lines;  // oldest first
    std::string cut;
    bool skippingLongLine = false;
    std::uint64_t before = UINT64_MAX;
    std::size_t scanned = 0;
    while (lines.size() < kEarlierCommands && scanned < kMostHistoryBytesScanned) {
        memoryh::Tail tail = memoryh::readTail(kHistoryTailBytes, before);
        if (tail.bytes.empty()) {
            break;
        }
        scanned += tail.bytes.size();
        before = tail.from;
        std::string piece = std::move(tail.bytes);
        if (skippingLongLine) {
            const std::size_t lastEnd = piece.rfind('\n');
            if (lastEnd == std::string::npos) {
                if (!tail.cut) {
                    break;
                }
                continue;
            }
            piece.resize(lastEnd + 1);
            skippingLongLine = false;
        } else {
            piece += cut;
        }
        std::size_t start = 0;
        cut.clear();
        if (tail.cut) {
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
        if (!tail.cut) {
            break;
        }
    }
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
