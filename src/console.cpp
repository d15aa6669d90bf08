// The console conventions shared by the command loop and every command
// dialogue.
#include "console.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "terminal.h"

namespace console {

void start() {
    terminal::start();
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
    if (terminal::cancelled()) {
        terminal::clearCancel();
        std::cin.clear();
    }
    terminal::markCommandPrompt();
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
