// Input checks and the console conventions that every command follows.
//
// Output: a line end is a newline followed by a flush; prompts and the input
// marker "Path: " carry no line end, so the user types on the same line.
// Input: every read is from standard input. The number check is the one place
// that recovers standard input after a failed number read; end of input is
// reported by inputEnded() so that no dialogue ever asks again forever.
#pragma once

#include <iostream>
#include <string>

namespace controlgeneral {

// True when text holds no blank (code 32; tabs do not count) and is at most
// one byte long. The empty string passes.
bool isOneorWord(std::string text);

// Finishes the current input line after a number read. False when the read
// failed (the error state is then cleared and the line dropped) or when
// anything, even a blank, followed the number. The value is not examined.
bool isNumber(int value);

// --- Output ---------------------------------------------------------------

// Prints count line ends (newline and flush each).
void lineEnd(int count = 1);

// Prints the input marker "Path: " with no line end.
void printPath();

// Prints a floating-point result in the stream's default format (six
// significant digits, general notation). A not-a-number prints as "nan"
// whatever its sign bit, which 0/0 sets on common hardware and which means
// nothing to the user.
void printNumber(double value);

// The calculators' reply to a number that could not be read: a line end,
// "Errore" and a line end.
void printInputError();

// --- Input ----------------------------------------------------------------

// Line read: the rest of the current line, newline consumed and not stored.
// False when no line could be delivered (end of input or a failed stream).
bool readLine(std::string& line);

// Word read: one blank-delimited word; the rest of the line stays unread.
bool readWord(std::string& word);

// Character read: the next character that is not a blank or line end.
bool readChar(char& ch);

// Number read with no check: skips white space, line ends included, and
// leaves whatever follows the number unread. False when no number was read.
template <typename Number>
bool readNumber(Number& value) {
    std::cin >> value;
    return !std::cin.fail();
}

// Number read followed by the number check: true only for a clean number with
// nothing after it on its line. The rest of the line is consumed either way.
template <typename Number>
bool readCheckedNumber(Number& value) {
    std::cin >> value;
    return isNumber(0);
}

// Clears a failed state of standard input and drops the rest of its line, so
// that the next read starts on the next line.
void recoverInput();

// The calculators' checked read: a number read and the number check; when
// they fail, the input error is printed. False when no clean number was read.
template <typename Number>
bool readCheckedValue(Number& value) {
    if (readCheckedNumber(value)) {
        return true;
    }
    printInputError();
    return false;
}

// A number read that leaves the rest of its line for the next value, so that
// several values can be typed on one line. False when no number could be read
// (text, or the end of input): the input error has then been printed and
// standard input recovered, so no result is made from a value nobody typed.
template <typename Number>
bool readValue(Number& value) {
    if (readNumber(value)) {
        return true;
    }
    printInputError();
    recoverInput();
    return false;
}

// One-character discard: the common end of a command, which drops the line
// end that a word or number read leaves behind.
void discardOne();

// True once standard input has reached its end: a dialogue that sees it
// stops asking, and the command loop then leaves.
bool inputEnded();

// --- Time -----------------------------------------------------------------

// Sleeps the calling thread; test builds made for fuzzing shorten every pause.
void pause(int milliseconds);

}  // namespace controlgeneral
