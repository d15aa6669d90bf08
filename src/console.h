// The console conventions that every command follows, defined once.
//
// Output: a line end is a newline; prompts and the input marker "Path: "
// carry no line end, so the user types on the same line. Output is flushed
// only when someone waits for it: by the input buffer itself before it waits
// for standard input (inputbuffer.h; the streams are not tied), before a pause
// or a shell command, before long work that prints nothing, and at the end of
// the run. At a terminal the layer below (terminal.h) gives the screen its
// UTF-8 form, and the line editor (editing.h) edits the input lines.
// Input: every read is from standard input and follows the answer rule below.
// A read that fails before the end of input is recovered by the dialogue that
// made it, through the number check or recoverInput, so that no command hands
// a failed stream back to the command loop; every read says whether it gave
// its answer, could not read it, or met the end of input, so that no dialogue
// ever asks again forever.
// [decision: flush-when-waited-for] [decision: dialogue-recovers-its-read]
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "controlgeneral.h"
#include "inputbuffer.h"
#include "outcome.h"
#include "termmodes.h"

namespace console {

// --- Start and end of the run -----------------------------------------------

// Sets up standard input and output, the terminal layer included; called
// first, before any input or output.
void start();

// Writes out all pending output and leaves the terminal as it was found.
void finish();

// The error number of the first write of standard output that failed, 0
// when every byte went out; meaningful after finish().
int outputError();

// The error number of the first read of standard input that failed (the
// input ended there), 0 when every read worked or found the end.
int inputError();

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

// Prints text as it is, with no line end: a prompt, a label. The bytes and
// the stream's state are those of std::cout << text.
void printText(std::string_view text);

// lineEnd() then printText(text): the line end of a dialogue's next prompt.
void printOnNewLine(std::string_view text);

// Prints a floating-point result in the stream's default format (six
// significant digits, general notation). A not-a-number prints as "nan"
// whatever its sign bit, which 0/0 sets on common hardware and which means
// nothing to the user.
// [decision: nan-printed]
void printNumber(double value);

// One line of a fixed text block: its text and the line ends that follow it
// (an empty text with line ends gives blank lines).
struct Line {
    std::string_view text;
    int lineEnds = 1;
};

// Prints a fixed text block, each line's text and then its line ends: the
// banner, the menus, the help.
void printLines(std::initializer_list<Line> lines);

// Prints a text of the program, written with Latin-1 letters, in the
// character set of the user's locale wherever the output goes: UTF-8, the
// bytes as they are in a Latin-1 locale, plain ASCII in any other ("C"
// among them). For the texts that are read outside a session, such as the
// help.
void printInLocaleCharset(std::string_view text);

// Prints text as a message on a line of its own: a line end, text and a line
// end.
void printMessage(std::string_view text);

// The calculators' reply to a number that could not be read: the message
// "Errore".
void printInputError();

// --- What a read gives ----------------------------------------------------------

// Why a read gave no answer.
enum class Reason {
    // The answer could not be read: it breaks the answer rule below, does not
    // fit its type, is a line too long for memory, or more than blanks
    // follow the last answer of a dialogue.
    kRefused,
    // Standard input has ended (at a terminal, Ctrl-D, or Ctrl-C, which
    // cancels the command) before the answer was read whole.
    kEnded,
};

// A read's outcome: done, with the answer in the variable the read was
// given, or the reason there is none.
using Read = outcome::Status<Reason>;

// --- Input ----------------------------------------------------------------
//
// The answer rule, which every read below applies. A number answer is a
// number followed by a blank (a space or a tab), the line end or the end of
// input: anything glued to it ("1e3" or "0x10" where a whole number is read,
// "5kg", "4.4" where a whole number is read, "1.000.000" or "2,5" where a
// decimal is read) makes the read fail, so that no part of it becomes the next
// answer or the next command. Where a decimal is read, what the stream reads as
// one number is one number ("1e3" is 1000), and the decimal separator is the
// point. Several answers may share a line inside a dialogue; the dialogue's
// last answer ends with finishAnswerLine, which drops the rest of its line, so
// nothing typed inside a dialogue ever reaches the command prompt.
// [decision: number-answer-rule]
//
// A line too long for memory is not the end of input: the read fails, the
// line is dropped up to its newline, and the read fails with kRefused, not
// kEnded, so that the dialogue reports it as it reports any answer it cannot
// read.
// [decision: overlong-line]

// Line read: the rest of the current line, newline consumed and not stored.
// Fails when no line could be delivered: kEnded at the end of input, kRefused
// for a line too long for memory (line is then empty).
Read readLine(std::string& line);

// readLine without a copy where it can be spared: line views the line's
// bytes in standard input's buffer when the whole line is there, or storage,
// which the line is then read into. The view holds until the next read.
// Fails as readLine.
Read readLineView(std::string_view& line, std::string& storage);

// Word read: one blank-delimited word; the rest of the line stays unread.
// Fails with kEnded at the end of input, kRefused for a word too long for
// memory (word is then empty and its line dropped).
Read readWord(std::string& word);

// Word read for the last answer of a dialogue whose tool judges the answer's
// text itself (the key, the formula): one word, then the rest of its line,
// consumed. When that rest holds more than blanks the answer is the word with
// the rest as typed, blanks included, which the tool then refuses as it
// refuses any answer of that shape. Fails as readWord, and with kRefused when
// the rest of its line was too long for memory (the line is then dropped).
Read readLastWord(std::string& answer);

// Word read of a file name, as readWord: at a terminal, Tab completes the
// name from the file system while it is typed.
Read readFileName(std::string& name);

// A secret answer (the cipher's key), read as readLastWord reads: at a
// terminal, Up and Ctrl-R recall nothing there, and the answer is never kept
// among the lines that later prompts recall.
Read readSecretLastWord(std::string& answer);

// Character read: the next character that is not a blank or line end. Fails
// only with kEnded.
Read readChar(char& ch);

// The end of a dialogue whose last answer left the rest of its line unread:
// drops that rest. Done when it held nothing but blanks, or nothing at all
// once the input has ended; kRefused when anything more was typed there, and
// the dialogue then refuses its last answer with its error message instead
// of computing. Never waits once the input has ended.
// [decision: last-line-ends-dialogue]
Read finishAnswerLine();

// Recovers a read that failed, or whose answer the dialogue refuses, before
// the rest of its line was read: the error state is cleared and the rest of
// the line dropped, as the number check does after a failed number read.
void recoverInput();

// True when a number has just been read and what follows lets it stand as an
// answer: a blank, the line end, the end of input, or one of alsoEnding.
// Otherwise standard input is failed, for the recovery.
bool numberStandsAlone(std::string_view alsoEnding);

// --- Answers read in place ---------------------------------------------------
//
// Where standard input's buffer is the console's own (readThrough) and an
// answer is whole in the bytes it holds, the reads take the commonest forms
// there, without the stream (the fast path, in readsinplace.cpp beside the
// stream's reads here): a line up to its newline, and a number made of
// white space, an optional sign and at most as many decimal digits as the
// type holds exactly (9 for an int, 15 for a double), followed by the end
// that its read needs. The result is the stream's own in every respect the
// program can see (value, bytes taken, state; not gcount(), which no read
// looks at), and every other form, a buffer that ends before the answer
// does, and a stream whose settings differ from the defaults (flags, the
// classic locale, no tie, a good state) are left to the stream's read.
// [decision: reads-in-place]

// Makes buffer standard input's buffer, as start() does with the terminal's,
// and the one read in place. The console keeps its address: buffer must live
// until the end of the program.
void readThrough(inputbuffer::InputBuffer& buffer);

// Where a number read in place must end: a blank or a newline, left unread
// (a leading read), or a newline at once, taken (a whole-line read).
enum class NumberEnd { kBlankOrLineEnd, kLineEnd };

// A number read in place, for the types below: true when it was taken, with
// what the stream's read and the check after it would give; false, with
// nothing taken, where the stream must read it.
bool takeHeldNumber(int& value, NumberEnd end);
bool takeHeldNumber(long& value, NumberEnd end);
bool takeHeldNumber(long long& value, NumberEnd end);
bool takeHeldNumber(double& value, NumberEnd end);

template <typename Number>
constexpr bool kReadInPlace = std::is_same_v<Number, int> || std::is_same_v<Number, long> ||
                              std::is_same_v<Number, long long> || std::is_same_v<Number, double>;

// --- Number reads -----------------------------------------------------------
//
// The number reads. "Leading" reads skip white space, line ends included,
// read a number by the answer rule and leave what follows it unread, so that
// several values can share a line; alsoEnding names characters that may also
// follow the number at once (an operator after an operand). "WholeLine" reads
// apply the number check, controlgeneral::isNumber: true only for a clean
// number with nothing after it, and the rest of the line is consumed either
// way. No read prints: the dialogue that made a failed read says so, and
// recovers standard input after a leading one, so that no result is made
// from a value nobody typed. A read that fails says kEnded once standard input has
// reached its end, whatever stopped it first: a dialogue that sees it stops
// asking, and the command loop then leaves.

// The outcome of a read that did not give its answer: kEnded once standard
// input has reached its end, kRefused before.
Read failedRead();

// Nothing is printed and nothing recovered when no number was read.
template <typename Number>
Read readLeadingNumber(Number& value, std::string_view alsoEnding = {}) {
    if constexpr (kReadInPlace<Number>) {
        if (takeHeldNumber(value, NumberEnd::kBlankOrLineEnd)) {
            return outcome::done<Reason>();
        }
    }
    std::cin >> value;
    return numberStandsAlone(alsoEnding) ? outcome::done<Reason>() : failedRead();
}

template <typename Number>
Read readWholeLineNumber(Number& value) {
    if constexpr (kReadInPlace<Number>) {
        if (takeHeldNumber(value, NumberEnd::kLineEnd)) {
            return outcome::done<Reason>();
        }
    }
    std::cin >> value;
    // The check does not look at the value; converting a double that does
    // not fit an int would be undefined, so none is passed.
    return controlgeneral::isNumber(0) ? outcome::done<Reason>() : failedRead();
}

// readWholeLineNumber for a double that also gives, in text, the
// characters the stream's read took for the number, the white space before
// them left out: the number as typed, for a tool that needs more of it than
// the double nearest it. It takes and refuses the same answers as the
// stream's read of a double, which it is; text is empty when nothing was
// taken.
Read readWholeLineNumber(double& value, std::string& text);

// Called before each command line is read. At a terminal, Up and Down then
// recall command lines (those of earlier runs too), and a dialogue cancelled
// with Ctrl-C is over: its end of input is cleared, so that the loop asks for
// the next command.
void beginCommandPrompt();

// At a terminal, Up at the command prompt recalls none of the command lines
// typed so far, in this run or earlier ones: called once the history is
// cleared, so that what the user wiped is not one key away.
void forgetCommandLines();

// --- Commands ---------------------------------------------------------------

// A command runs from beginCommand(), called once its command line is read,
// to endCommand(), called before the prompt comes back. At a terminal,
// Ctrl-C meanwhile cancels it (ctrlc.h): its output is refused, its
// reads see the end of input, its pauses end; endCommand() ends the row that
// shows "^C" and makes standard input and output good again.
void beginCommand();
void endCommand();

// Whether Ctrl-C cancels the running command (standard input and output are
// terminals) rather than ending the program; work that handles SIGINT
// itself follows the same rule.
bool ctrlCCancels();

// True once the running command was cancelled with Ctrl-C: work that would
// print nobody sees can be skipped.
bool commandCancelled();

// --- Terminal ---------------------------------------------------------------

// Sets the terminal window's title where standard output is a terminal that
// understands its sequence; the old one comes back at finish().
void showTitle(const std::string& title);

// True when standard output is a terminal: what only a person sees there
// may be shown.
bool atTerminal();

// Writes text at once where standard output is a terminal, never into a
// pipe or a file: the marks only a person there needs (the "^C" of a cancel
// that the quiet terminal did not echo).
void showOnTerminal(const std::string& text);

// True when standard output is a terminal that takes UTF-8 (the locale's
// character set says so), where the program's texts get their screen form.
bool atUtf8Terminal();

// Keeps the keys typed during long work (the cipher's) quiet for the editor.
using QuietWhileWorking = termmodes::QuietWhileWorking;

// --- Time -----------------------------------------------------------------

// Shows all output, then sleeps the calling thread. Defined by the source
// that the program is linked with: pause_real.cpp in the program as
// installed (at a terminal the keys typed meanwhile are kept for the editor,
// and Ctrl-C ends the pause and cancels the command), pause_short.cpp in the
// test and fuzzing builds, whose pauses only flush.
void pause(int milliseconds);

}  // namespace console
