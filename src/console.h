// The console conventions that every command follows, defined once.
//
// Output: a line end is a newline; prompts and the input marker "Path: "
// carry no line end, so the user types on the same line. Output is flushed
// only when someone waits for it: before every read of standard input (the
// stream tie), before a pause or a shell command, before long work that
// prints nothing, and at the end of the run. At a terminal the layer below
// (terminal.h) gives the screen its UTF-8 form, and the line editor
// (editing.h) edits the input lines.
// Input: every read is from standard input. A read that fails before the end
// of input is recovered (recoverInput) by the dialogue that made it, through
// the number check, a read that reports "Errore", or by hand, so that no
// command hands a failed stream back to the command loop; end of input is
// reported by inputEnded() so that no dialogue ever asks again forever.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace console {

// --- Start and end of the run -----------------------------------------------

// Sets up standard input and output, the terminal layer included; called
// first, before any input or output.
void start();

// Writes out all pending output and leaves the terminal as it was found.
void finish();

// --- Output ---------------------------------------------------------------

// Prints count line ends.
void lineEnd(int count = 1);

// Shows everything printed so far: before work that prints nothing for a
// while.
void flushOutput();

// Flushes and gives the terminal its own settings back: before a shell
// command, which may use the terminal itself.
void prepareForShell();

// Prints the input marker "Path: " with no line end.
void printPath();

// Prints a floating-point result in the stream's default format (six
// significant digits, general notation). A not-a-number prints as "nan"
// whatever its sign bit, which 0/0 sets on common hardware and which means
// nothing to the user.
void printNumber(double value);

// Prints text as a message on a line of its own: a line end, text and a line
// end.
void printMessage(std::string_view text);

// The calculators' reply to a number that could not be read: the message
// "Errore".
void printInputError();

// --- Input ----------------------------------------------------------------

// Line read: the rest of the current line, newline consumed and not stored.
// False when no line could be delivered (end of input or a failed stream).
bool readLine(std::string& line);

// Word read: one blank-delimited word; the rest of the line stays unread.
bool readWord(std::string& word);

// Word read that finishes its line: one word as readWord takes it, then the
// rest of that line, consumed and stored in rest without its newline (empty
// at the end of input). False when no word could be read.
bool readWordWithRest(std::string& word, std::string& rest);

// Word read of a file name: at a terminal, Tab completes the name from the
// file system while it is typed.
bool readFileName(std::string& name);

// Character read: the next character that is not a blank or line end.
bool readChar(char& ch);

// Clears a failed state of standard input and drops the rest of its line, so
// that the next read starts on the next line.
void recoverInput();

// Finishes the current input line after a number read: false when the read
// failed (the error state is then cleared and the line dropped) or when
// anything, even a blank, followed the number.
bool finishNumberLine();

// The number reads. "Leading" reads skip white space, line ends included,
// and leave whatever follows the number unread, so that several values can
// share a line. "WholeLine" reads apply the number check: true only for a
// clean number with nothing after it, and the rest of the line is consumed
// either way. The "OrError" forms print the input error when they fail, and
// the leading ones also recover standard input, so that no result is made
// from a value nobody typed.
//
// A leading read of a whole number also fails when a "." or "," follows the
// number at once, and leaves standard input failed for the recovery: a plain
// integer read would stop there and leave the fraction to be taken as the
// next answer or the next command. A blank or a line end ends it as usual.

// True when the whole number just read is followed at once by "." or ",";
// standard input is then failed.
bool failAtDecimalSeparator();

// False when no number was read; nothing is printed and nothing recovered.
template <typename Number>
bool readLeadingNumber(Number& value) {
    std::cin >> value;
    if (std::cin.fail()) {
        return false;
    }
    if constexpr (std::is_integral_v<Number>) {
        return !failAtDecimalSeparator();
    }
    return true;
}

template <typename Number>
bool readWholeLineNumber(Number& value) {
    std::cin >> value;
    return finishNumberLine();
}

template <typename Number>
bool readWholeLineNumberOrError(Number& value) {
    if (readWholeLineNumber(value)) {
        return true;
    }
    printInputError();
    return false;
}

template <typename Number>
bool readLeadingNumberOrError(Number& value) {
    if (readLeadingNumber(value)) {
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

// Called before each command line is read. At a terminal, Up and Down then
// recall command lines (those of earlier runs too), and a dialogue cancelled
// with Ctrl-C is over: its end of input is cleared, so that the loop asks for
// the next command.
void beginCommandPrompt();

// --- Time -----------------------------------------------------------------

// Shows all output, then sleeps the calling thread; test builds made for
// fuzzing shorten every pause.
void pause(int milliseconds);

}  // namespace console
