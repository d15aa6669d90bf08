// The line editor at the terminal: keys in, frames out, recall lists kept.
#include "editing.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "lineedit.h"
#include "memory.h"

namespace editing {

namespace {

// Completion lists no more names than this from one folder.
constexpr std::size_t kMostCandidates = 10000;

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

void finishRow(Port& port, lineedit::State& state, const char* text) {
    port.write(lineedit::renderFinished(state, port.columns(), text));
}

// Tab: the name before the cursor completed, or on a second Tab the names
// listed under the line, which is then drawn again below them.
void completeFileName(Port& port, lineedit::State& state) {
    const std::vector<std::string> names = lineedit::complete(
        state, fileNameCandidates(lineedit::wordBeforeCursor(state), state.utf8));
    if (!names.empty()) {
        const std::size_t columns = port.columns();
        port.write(lineedit::renderList(state.utf8, names, columns) +
                   lineedit::renderFresh(state, columns).bytes);
    }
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
            if (arrival == Arrival::kBytes) {
                continue;
            }
            if (arrival == Arrival::kScreenChanged) {
                draw(port, state);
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
Step carryOut(Port& port, lineedit::Effect effect, lineedit::State& state, AnswerKind kind,
              LineRead& read, bool& drawn) {
    drawn = false;
    switch (effect) {
        case lineedit::Effect::kLine:
            finishRow(port, state, "\n");
            read = {LineRead::Outcome::kLine, state.line};
            return Step::kDone;
        case lineedit::Effect::kCancel:
            finishRow(port, state, "^C\n");
            if (kind != AnswerKind::kCommand) {
                read = {LineRead::Outcome::kCancel, {}};
                return Step::kDone;
            }
            state = lineedit::startLine(state.utf8, state.prompt, std::move(state.recall));
            state.completesFileNames = kind == AnswerKind::kFileName;
            port.write(lineedit::renderFresh(state, port.columns()).bytes);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kEnd: read = {LineRead::Outcome::kEnd, {}}; return Step::kDone;
        case lineedit::Effect::kClearScreen:
            port.write("\x1b[H\x1b[2J" + lineedit::renderFresh(state, port.columns()).bytes);
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kStop:
            // Back from the stop, the terminal reports a change of the screen
            // once it is the program's again: the line is drawn then.
            port.stop();
            drawn = true;
            return Step::kGoOn;
        case lineedit::Effect::kComplete: completeFileName(port, state); return Step::kGoOn;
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
            if (carryOut(port, lineedit::applyKey(state, key), state, kind, read, drawn) ==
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
        if (arrival == Arrival::kScreenChanged) {
            draw(port, state);
        }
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
    port.takeRaw();
    LineRead read = editUntilDone(port, session, state, kind);
    port.giveBack();
    list = std::move(state.recall);
    if (read.outcome == LineRead::Outcome::kLine && kind != AnswerKind::kSecret) {
        lineedit::remember(list, read.line);
    }
    return read;
}

std::vector<std::string> earlierCommands(bool utf8) {
    const memoryh::Tail tail = memoryh::readTail(kHistoryTailBytes);
    return lineedit::recallLinesFromTail(utf8, tail.bytes, tail.cut, kEarlierCommands);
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
