// The console conventions shared by the command loop and every command
// dialogue.
#include "console.h"

#include <cmath>

#include "editing.h"
#include "terminal.h"

namespace console {

namespace {

// Standard input at a terminal that edits lines: each edited line and its
// newline are what the reads see, byte for byte as from a pipe. After the end
// of input every read sees the end; after Ctrl-C, as a key or as the signal
// that cancels the command, so does every read until the next command
// prompt, so that no dialogue asks again.
class EditedInput : public std::streambuf {
public:
    explicit EditedInput(bool utf8) {
        session_.utf8 = utf8;
    }

    // The kind of answer the next line is read for; each line read makes
    // the one after it an answer again.
    editing::AnswerKind nextKind = editing::AnswerKind::kAnswer;
    bool cancelled = false;

    // The command lines that Up recalls, this run's and earlier runs', are
    // gone; the history file is not read for them again.
    void forgetCommandLines() {
        session_.commands.clear();
        session_.earlierRunsRead = true;
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (ended_ || cancelled || terminal::commandCancelled()) {
            return traits_type::eof();
        }
        terminal::settleOutput();
        const editing::AnswerKind kind = nextKind;
        nextKind = editing::AnswerKind::kAnswer;
        editing::LineRead read = editing::readLine(session_, terminal::rowOnScreen(), kind);
        switch (read.outcome) {
            case editing::LineRead::Outcome::kEnd: ended_ = true; return traits_type::eof();
            case editing::LineRead::Outcome::kCancel: cancelled = true; return traits_type::eof();
            case editing::LineRead::Outcome::kLine: break;
        }
        current_ = std::move(read.line);
        current_ += '\n';
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    editing::Session session_;
    bool ended_ = false;
    std::string current_;
};

// Never destroyed, as standard input outlives every other object.
EditedInput* editedInput = nullptr;

// The kind of answer the next line read at the terminal is for.
void expectAnswerKind(editing::AnswerKind kind) {
    if (editedInput != nullptr) {
        editedInput->nextKind = kind;
    }
}

}  // namespace

void start() {
    terminal::start();
    if (terminal::editsLines()) {
        editedInput = new EditedInput(terminal::utf8Screen());
        std::cin.rdbuf(editedInput);
    }
}

void finish() {
    terminal::finish();
}

int outputError() {
    return terminal::outputError();
}

void printInLocaleCharset(std::string_view text) {
    if (!terminal::localeIsUtf8()) {
        std::cout << text;
        return;
    }
    // Valid UTF-8 would pass as it is; the program's texts have none.
    std::string utf8;
    terminal::Utf8Repair repair;
    terminal::repairUtf8(repair, text.data(), text.size(), utf8);
    terminal::settleUtf8(repair, utf8);
    std::cout << utf8;
}

void lineEnd(int count) {
    for (int i = 0; i < count; ++i) {
        std::cout.put('\n');
    }
}

void flushOutput() {
    std::cout.flush();
}

void prepareForShell() {
    std::cout.flush();
    terminal::release();
}

void printPath() {
    std::cout << "Path: ";
}

void printNumber(double value) {
    if (std::isnan(value)) {
        std::cout << "nan";
    } else {
        std::cout << value;
    }
}

void printMessage(std::string_view text) {
    lineEnd();
    std::cout << text;
    lineEnd();
}

void printInputError() {
    printMessage("Errore");
}

namespace {

bool isBlank(int ch) {
    return ch == ' ' || ch == '\t';
}

// After a read that failed: true when it failed for want of memory, which
// only a text read makes (the stream catches the allocation failure and
// marks itself bad, with part of the line taken). The text is given back to
// the system, the rest of the line dropped, and the stream is usable again,
// or still reports the end of input when the line was the last one.
bool droppedOverlongText(std::string& text) {
    if (!std::cin.bad()) {
        return false;
    }
    std::string().swap(text);
    recoverInput();
    return true;
}

}  // namespace

bool readLine(std::string& line) {
    if (std::getline(std::cin, line)) {
        return true;
    }
    droppedOverlongText(line);
    return false;
}

bool readWord(std::string& word) {
    if (std::cin >> word) {
        return true;
    }
    droppedOverlongText(word);
    return false;
}

bool readLineOrError(std::string& line) {
    if (readLine(line)) {
        return true;
    }
    if (!inputEnded()) {
        printInputError();
    }
    return false;
}

bool readWordOrError(std::string& word) {
    if (readWord(word)) {
        return true;
    }
    if (!inputEnded()) {
        printInputError();
    }
    return false;
}

bool readLastWord(std::string& answer) {
    if (!readWord(answer)) {
        return false;
    }
    if (std::cin.eof()) {
        return true;  // nothing follows the word
    }
    std::string rest;
    if (!std::getline(std::cin, rest) && droppedOverlongText(rest)) {
        std::string().swap(answer);
        return false;
    }
    if (rest.find_first_not_of(" \t") != std::string::npos) {
        answer += rest;
    }
    return true;
}

bool readChar(char& ch) {
    return static_cast<bool>(std::cin >> ch);
}

bool finishAnswerLine() {
    if (!std::cin.good()) {
        // The input has ended (or a failure was already recovered): nothing
        // is left, and asking would wait for a new line at a terminal.
        return true;
    }
    // The rest of the line is scanned, not stored, so that a line of any
    // length is dropped in constant memory.
    std::streambuf* const buffer = std::cin.rdbuf();
    bool onlyBlanks = true;
    for (;;) {
        const int ch = buffer->sbumpc();
        if (ch == std::char_traits<char>::eof()) {
            std::cin.setstate(std::ios::eofbit);
            break;
        }
        if (ch == '\n') {
            break;
        }
        if (!isBlank(ch)) {
            onlyBlanks = false;
        }
    }
    return onlyBlanks;
}

void recoverInput() {
    // Marked as a failed read, the line is recovered by the number check,
    // the one place where the error state of standard input is cleared.
    std::cin.setstate(std::ios::failbit);
    controlgeneral::isNumber(0);
}

bool numberStandsAlone(std::string_view alsoEnding) {
    if (std::cin.fail()) {
        return false;
    }
    if (std::cin.eof()) {
        return true;
    }
    // The number read stopped at the character after the number, which is
    // therefore in the buffer already: looking at it never waits.
    const int next = std::cin.peek();
    if (next == std::char_traits<char>::eof() || next == '\n' || isBlank(next) ||
        alsoEnding.find(static_cast<char>(next)) != std::string_view::npos) {
        return true;
    }
    std::cin.setstate(std::ios::failbit);
    return false;
}

bool inputEnded() {
    return std::cin.eof();
}

void forgetCommandLines() {
    if (editedInput != nullptr) {
        editedInput->forgetCommandLines();
    }
}

void beginCommandPrompt() {
    if (editedInput != nullptr && editedInput->cancelled) {
        editedInput->cancelled = false;
        std::cin.clear();
    }
    expectAnswerKind(editing::AnswerKind::kCommand);
}

bool readFileName(std::string& name) {
    expectAnswerKind(editing::AnswerKind::kFileName);
    const bool read = readWordOrError(name);
    expectAnswerKind(editing::AnswerKind::kAnswer);
    return read;
}

void beginCommand() {
    terminal::beginCommand();
}

void endCommand() {
    terminal::endCommand();
}

bool ctrlCCancels() {
    return terminal::ctrlCCancelsCommands();
}

bool commandCancelled() {
    return terminal::commandCancelled() || (editedInput != nullptr && editedInput->cancelled);
}

void showTitle(const std::string& title) {
    terminal::showTitle(title);
}

bool atTerminal() {
    return terminal::outputIsTerminal();
}

bool atUtf8Terminal() {
    return terminal::utf8Screen();
}

bool openInBrowser(const std::string& address) {
    return terminal::startOpener("xdg-open", address);
}

}  // namespace console
