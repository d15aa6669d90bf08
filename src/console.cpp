// The console conventions shared by the command loop and every command
// dialogue.
#include "console.h"

#include <cmath>
#include <new>
#include <optional>

#include "charset.h"
#include "ctrlc.h"
#include "editing.h"
#include "inputbuffer.h"
#include "messages.h"
#include "outputbuffer.h"
#include "readsinplace.h"
#include "screenform.h"
#include "terminal.h"
#include "termmodes.h"

namespace console {

namespace {

// Standard input at a terminal that edits lines: each edited line and its
// newline are what the reads see, byte for byte as from a pipe. After the end
// of input every read sees the end; after Ctrl-C, as a key or as the signal
// that cancels the command, so does every read until the next command
// prompt, so that no dialogue asks again.
class EditedInput : public inputbuffer::InputBuffer {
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
        if (ended_ || cancelled || ctrlc::commandCancelled()) {
            session_.pastedLines.clear();  // as the terminal drops typed keys at Ctrl-C
            return traits_type::eof();
        }
        outputbuffer::settle();
        const editing::AnswerKind kind = nextKind;
        nextKind = editing::AnswerKind::kAnswer;
        editing::LineRead read =
            editing::readLine(termmodes::editorPort(), session_, outputbuffer::rowOnScreen(), kind);
        if (read.outcome == editing::LineRead::Outcome::kEnd) {
            ended_ = true;
            return traits_type::eof();
        }
        // The editor ended the prompt's row on the screen.
        outputbuffer::rowEnded();
        if (read.outcome == editing::LineRead::Outcome::kCancel) {
            // As the signal does: the rest of the command's output is
            // dropped, so that neither its message for a failed read nor its
            // next question follows the "^C".
            cancelled = true;
            ctrlc::cancelCommandByKey();
            return traits_type::eof();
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
        readThrough(*editedInput);
    } else {
        readThrough(*terminal::plainInput());
    }
}

void finish() {
    terminal::finish();
}

int outputError() {
    return outputbuffer::failure();
}

int inputError() {
    return inputbuffer::readError();
}

void printInLocaleCharset(std::string_view text) {
    std::cout << charset::fromLatin1(text, charset::ofUserLocale());
}

namespace {

// True when an insertion into standard output is its buffer's own write and
// nothing more: the stream is good, pads nothing, flushes nothing after the
// write and flushes no tied stream before it, and throws nothing. The writes
// below then go straight to the buffer, as the stream's would.
bool writesPlainly() {
    return std::cout.rdstate() == std::ios::goodbit && std::cout.width() == 0 &&
           (std::cout.flags() & std::ios::unitbuf) == 0 && std::cout.tie() == nullptr &&
           std::cout.exceptions() == std::ios::goodbit;
}

// Writes to standard output's buffer as the stream's own put or insertion
// would: a buffer that refuses a piece (put returns false), or throws,
// leaves the stream bad. The buffer throws only where the standard library
// has no memory for the text it keeps (the screen form, the prompt's row):
// the console's one catch of std::bad_alloc, made a bad stream, as the
// stream's own write makes it.
template <typename Put>
void putPlainly(Put put) {
    try {
        if (put(*std::cout.rdbuf())) {
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    std::cout.setstate(std::ios::badbit);
}

bool putCharacter(std::streambuf& buffer, char ch) {
    return buffer.sputc(ch) != std::char_traits<char>::eof();
}

bool putWhole(std::streambuf& buffer, std::string_view text) {
    const auto size = static_cast<std::streamsize>(text.size());
    return buffer.sputn(text.data(), size) == size;
}

}  // namespace

void printText(std::string_view text) {
    if (!writesPlainly()) {
        std::cout << text;
        return;
    }
    putPlainly([text](std::streambuf& buffer) { return putWhole(buffer, text); });
}

void lineEnd(int count) {
    for (int i = 0; i < count; ++i) {
        // Checked for each character: after a refused one the stream's put
        // also fails the stream.
        if (writesPlainly()) {
            putPlainly([](std::streambuf& buffer) { return putCharacter(buffer, '\n'); });
        } else {
            std::cout.put('\n');
        }
    }
}

void printOnNewLine(std::string_view text) {
    if (!writesPlainly()) {
        lineEnd();
        printText(text);
        return;
    }
    // A refused line end leaves the stream bad, as lineEnd() does, and a bad
    // stream inserts nothing more.
    putPlainly([text](std::streambuf& buffer) {
        return putCharacter(buffer, '\n') && putWhole(buffer, text);
    });
}

void printLines(std::initializer_list<Line> lines) {
    for (const Line& line : lines) {
        printText(line.text);
        lineEnd(line.lineEnds);
    }
}

void flushOutput() {
    std::cout.flush();
}

void prepareForShell() {
    std::cout.flush();
    termmodes::leave();
}

void printPath() {
    printText("Path: ");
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
    printText(text);
    lineEnd();
}

void printInputError() {
    printMessage(messages::kInputError);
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

namespace {

// White space as the stream's read skips it in the classic locale.
bool isStreamSpace(int ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// A buffer in front of standard input's that passes every character through
// and keeps those taken, from the first that is not white space on. It holds
// no character itself, so that the buffer behind it is left exactly where
// the read stopped: the character that ended the number is still unread
// there.
class TakenText : public std::streambuf {
public:
    TakenText(std::streambuf& source, std::string& text) : source_(source), text_(text) {}

protected:
    int_type underflow() override {
        return source_.sgetc();
    }

    int_type uflow() override {
        const int_type ch = source_.sbumpc();
        if (!traits_type::eq_int_type(ch, traits_type::eof()) &&
            (!text_.empty() || !isStreamSpace(ch))) {
            text_.push_back(traits_type::to_char_type(ch));
        }
        return ch;
    }

private:
    std::streambuf& source_;
    std::string& text_;
};

}  // namespace

Read readWholeLineNumber(double& value, std::string& text) {
    text.clear();
    std::streambuf* const source = std::cin.rdbuf();
    TakenText taking(*source, text);
    // Setting a buffer clears the stream's state: the state is carried over
    // both ways, so that the read starts from the one it would have and the
    // number check sees the one it left.
    const std::ios::iostate before = std::cin.rdstate();
    std::cin.rdbuf(&taking);
    std::cin.clear(before);
    std::cin >> value;
    const std::ios::iostate after = std::cin.rdstate();
    std::cin.rdbuf(source);
    std::cin.clear(after);
    // The check does not look at the value, as in readWholeLineNumber.
    return controlgeneral::isNumber(0) ? outcome::done<Reason>() : failedRead();
}

Read failedRead() {
    return outcome::failed(std::cin.eof() ? Reason::kEnded : Reason::kRefused);
}

Read readLine(std::string& line) {
    if (readsinplace::takeLine(line) || std::getline(std::cin, line)) {
        return outcome::done<Reason>();
    }
    droppedOverlongText(line);
    return failedRead();
}

Read readWord(std::string& word) {
    if (std::cin >> word) {
        return outcome::done<Reason>();
    }
    droppedOverlongText(word);
    return failedRead();
}

Read readLineView(std::string_view& line, std::string& storage) {
    if (const std::optional<std::string_view> held = readsinplace::takeLineView()) {
        line = *held;
        return outcome::done<Reason>();
    }
    const Read read = readLine(storage);
    if (read) {
        line = storage;
    }
    return read;
}

Read readLastWord(std::string& answer) {
    const Read word = readWord(answer);
    if (!word || std::cin.eof()) {
        return word;  // no word, or nothing follows it
    }
    std::string rest;
    if (!std::getline(std::cin, rest) && droppedOverlongText(rest)) {
        std::string().swap(answer);
        return failedRead();
    }
    if (rest.find_first_not_of(" \t") != std::string::npos) {
        answer += rest;
    }
    return outcome::done<Reason>();
}

Read readChar(char& ch) {
    return std::cin >> ch ? outcome::done<Reason>() : failedRead();
}

Read finishAnswerLine() {
    if (!std::cin.good()) {
        // The input has ended (or a failure was already recovered): nothing
        // is left, and asking would wait for a new line at a terminal.
        return outcome::done<Reason>();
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
    return onlyBlanks ? outcome::done<Reason>() : outcome::failed(Reason::kRefused);
}

void recoverInput() {
    // Marked as a failed read, the line is recovered by the number check,
    // which clears a dialogue's failed read. (The error state is cleared
    // elsewhere only where a command ends: at the next command prompt after
    // Ctrl-C, and by the terminal layer once a cancelled command is over.)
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

Read readFileName(std::string& name) {
    expectAnswerKind(editing::AnswerKind::kFileName);
    const Read read = readWord(name);
    expectAnswerKind(editing::AnswerKind::kAnswer);
    return read;
}

Read readSecretLastWord(std::string& answer) {
    expectAnswerKind(editing::AnswerKind::kSecret);
    const Read read = readLastWord(answer);
    expectAnswerKind(editing::AnswerKind::kAnswer);
    return read;
}

void beginCommand() {
    ctrlc::beginCommand();
}

void endCommand() {
    ctrlc::endCommand();
}

bool ctrlCCancels() {
    return ctrlc::cancelsCommands();
}

bool commandCancelled() {
    return ctrlc::commandCancelled() || (editedInput != nullptr && editedInput->cancelled);
}

void showTitle(const std::string& title) {
    termmodes::showTitle(title);
}

bool atTerminal() {
    return outputbuffer::atTerminal();
}

void showOnTerminal(const std::string& text) {
    outputbuffer::showOnTerminal(text);
}

bool atUtf8Terminal() {
    return terminal::utf8Screen();
}

}  // namespace console
