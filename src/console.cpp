// The console conventions shared by the command loop and every command
// dialogue.
#include "console.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "editing.h"
#include "terminal.h"

namespace console {

namespace {

// Standard input at a terminal that edits lines: each edited line and its
// newline are what the reads see, byte for byte as from a pipe. After the end
// of input every read sees the end; after Ctrl-C so does every read until the
// next command prompt, so that no dialogue asks again.
class EditedInput : public std::streambuf {
public:
    explicit EditedInput(bool utf8) {
        session_.utf8 = utf8;
    }

    // The kind of answer the next line is read for; each line read makes
    // the one after it an answer again.
    editing::AnswerKind nextKind = editing::AnswerKind::kAnswer;
    bool cancelled = false;

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (ended_ || cancelled) {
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

bool readLine(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

bool readWord(std::string& word) {
    return static_cast<bool>(std::cin >> word);
}

bool readWordWithRest(std::string& word, std::string& rest) {
    rest.clear();
    if (!readWord(word)) {
        return false;
    }
    if (!std::getline(std::cin, rest)) {
        // Nothing followed the word: the input ended there, which is all the
        // next read needs to know.
        std::cin.clear(std::ios::eofbit);
    }
    return true;
}

bool readChar(char& ch) {
    return static_cast<bool>(std::cin >> ch);
}

void recoverInput() {
    if (std::cin.eof()) {
        // Nothing is left to drop, and asking for the rest of the line would
        // wait for a new one at a terminal, where Ctrl-D ends the input only
        // for the read that met it. The end stays reported.
        std::cin.clear(std::ios::eofbit);
        return;
    }
    std::cin.clear();
    // Reaching the end here sets the end-of-file flag again, which is what
    // tells the caller that nothing more will come.
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

bool finishNumberLine() {
    if (std::cin.fail()) {
        recoverInput();
        return false;
    }
    std::string rest;
    std::getline(std::cin, rest);
    return rest.empty();
}

bool failAtDecimalSeparator() {
    // The number stopped at the character after it, which is therefore in the
    // buffer already: looking at it never waits for the user.
    if (std::cin.eof()) {
        return false;
    }
    const int next = std::cin.peek();
    if (next != '.' && next != ',') {
        return false;
    }
    std::cin.setstate(std::ios::failbit);
    return true;
}

void discardOne() {
    std::cin.ignore();
}

bool inputEnded() {
    return std::cin.eof();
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
    const bool read = readWord(name);
    expectAnswerKind(editing::AnswerKind::kAnswer);
    return read;
}

void pause(int milliseconds) {
    std::cout.flush();
#ifdef ZENTROCALC_SHORT_PAUSES
    (void)milliseconds;
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

}  // namespace console
