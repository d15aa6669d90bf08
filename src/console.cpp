// The console conventions shared by the command loop and every command
// dialogue.
#include "console.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <new>
#include <optional>

#include "charset.h"
#include "ctrlc.h"
#include "editing.h"
#include "inputbuffer.h"
#include "outputbuffer.h"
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
// leaves the stream bad.
template <typename Put>
void putPlainly(Put put) {
    try {
        if (put(*std::cout.rdbuf())) {
            return;
        }
    } catch (...) {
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

namespace {

// The buffer read in place, and whether standard input's locale is still the
// classic one that the reads in place stand for: told by the stream itself,
// whose callbacks hear every change of locale (imbue) and the start of a copy
// of another stream's settings (copyfmt), which replaces the callbacks too.
struct HeldReads {
    inputbuffer::InputBuffer* buffer = nullptr;
    bool classicLocale = false;
    bool watching = false;
};
HeldReads heldReads;

void onInputSettings(std::ios_base::event event, std::ios_base& stream, int) {
    if (event == std::ios_base::imbue_event) {
        heldReads.classicLocale = stream.getloc() == std::locale::classic();
    } else if (event == std::ios_base::erase_event) {
        heldReads.classicLocale = false;
        heldReads.watching = false;
    }
}

// Standard input's buffer when a read may take an answer from it in place:
// it is the console's own, and the stream has its default settings, a good
// state and no tie, so that the stream's read would skip white space (space,
// tab, newline, vertical tab, form feed, carriage return), read decimal
// digits and flush nothing first.
inputbuffer::InputBuffer* heldInput() {
    if (heldReads.buffer == nullptr || std::cin.rdbuf() != heldReads.buffer ||
        !heldReads.classicLocale || std::cin.rdstate() != std::ios::goodbit ||
        std::cin.flags() != (std::ios::skipws | std::ios::dec) || std::cin.tie() != nullptr) {
        return nullptr;
    }
    return heldReads.buffer;
}

bool isStreamSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The held forms: white space, an optional sign, then 1 to digits10 digits,
// so that the value is exact in Number and the stream's conversion gives the
// same one ("-0" is -0.0 for a double, as the stream's); then the end, held
// too. Anything else the stream could take into the number (a point, an
// exponent, another digit) or glue to it is left to the stream.
template <typename Number>
bool takeHeld(Number& value, NumberEnd end) {
    inputbuffer::InputBuffer* const buffer = heldInput();
    if (buffer == nullptr) {
        return false;
    }
    const std::string_view held = buffer->held();
    std::size_t at = 0;
    while (at < held.size() && isStreamSpace(held[at])) {
        ++at;
    }
    const bool negative = at < held.size() && held[at] == '-';
    if (at < held.size() && (held[at] == '-' || held[at] == '+')) {
        ++at;
    }
    const std::size_t first = at;
    constexpr auto kMostDigits = static_cast<std::size_t>(std::numeric_limits<Number>::digits10);
    std::uint64_t magnitude = 0;
    while (at < held.size() && isDigit(held[at])) {
        if (at - first == kMostDigits) {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(held[at] - '0');
        ++at;
    }
    if (at == first || at == held.size()) {
        return false;
    }
    const char next = held[at];
    const bool ends = end == NumberEnd::kLineEnd ? next == '\n' : next == '\n' || isBlank(next);
    if (!ends) {
        return false;
    }
    const auto number = static_cast<Number>(magnitude);
    value = negative ? -number : number;
    buffer->take(end == NumberEnd::kLineEnd ? at + 1 : at);
    return true;
}

// A line whose newline is held, without the newline: nullopt where getline
// must read it.
std::optional<std::string_view> heldLine(const inputbuffer::InputBuffer& buffer) {
    const std::string_view held = buffer.held();
    const void* const newline =
        held.empty() ? nullptr : std::memchr(held.data(), '\n', held.size());
    if (newline == nullptr) {
        return std::nullopt;
    }
    return held.substr(0,
                       static_cast<std::size_t>(static_cast<const char*>(newline) - held.data()));
}

// getline's result for a line whose newline is held: the line without it,
// the newline taken. False, with nothing taken, where getline must read it.
bool takeHeldLine(std::string& line) {
    inputbuffer::InputBuffer* const buffer = heldInput();
    const auto held = buffer != nullptr ? heldLine(*buffer) : std::nullopt;
    if (!held) {
        return false;
    }
    try {
        line.assign(held->data(), held->size());
    } catch (const std::bad_alloc&) {
        return false;  // getline then meets the same want of memory, and reports it
    }
    buffer->take(held->size() + 1);
    return true;
}

}  // namespace

void readThrough(inputbuffer::InputBuffer& buffer) {
    std::cin.rdbuf(&buffer);
    heldReads.buffer = &buffer;
    heldReads.classicLocale = std::cin.getloc() == std::locale::classic();
    if (!heldReads.watching) {
        std::cin.register_callback(onInputSettings, 0);
        heldReads.watching = true;
    }
}

bool takeHeldNumber(int& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(long& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(long long& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool takeHeldNumber(double& value, NumberEnd end) {
    return takeHeld(value, end);
}

bool readLine(std::string& line) {
    if (takeHeldLine(line)) {
        return true;
    }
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

bool withInputError(bool read) {
    if (!read && !inputEnded()) {
        printInputError();
    }
    return read;
}

bool readLineOrError(std::string& line) {
    return withInputError(readLine(line));
}

bool readLineViewOrError(std::string_view& line, std::string& storage) {
    inputbuffer::InputBuffer* const buffer = heldInput();
    if (const auto held = buffer != nullptr ? heldLine(*buffer) : std::nullopt) {
        // Taking moves the buffer's start only: the bytes stay until the
        // buffer is filled again, at a later read.
        buffer->take(held->size() + 1);
        line = *held;
        return true;
    }
    if (!readLineOrError(storage)) {
        return false;
    }
    line = storage;
    return true;
}

bool readWordOrError(std::string& word) {
    return withInputError(readWord(word));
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

bool readSecretLastWord(std::string& answer) {
    expectAnswerKind(editing::AnswerKind::kSecret);
    const bool read = readLastWord(answer);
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

bool atUtf8Terminal() {
    return terminal::utf8Screen();
}

}  // namespace console
