// Session fuzzer: runs the whole program on random standard inputs and checks
// what every run must do whatever is typed.
//
// Each session is a random sequence of commands with answers shaped after
// their dialogues, mixed with what users really type by mistake: numbers at
// and past the 32-bit limits, words for numbers, several answers on one line,
// long lines, blanks, tabs, carriage returns, NUL and bytes above 127; the
// input is often cut short at a random byte, so end of input arrives at every
// point of every dialogue. Each session runs the program once in a fresh
// temporary directory (a few files for the cipher to work on, stub `open` and
// `clear` first on PATH, a cleaned environment), and the run must:
//   - end on its own within the time limit with exit status 0;
//   - write nothing to standard error (sanitizer reports land there);
//   - leave by the farewell line, as "x" and end of input both do;
//   - leave a history file that is empty or ends with a newline, and whose
//     lines are, in order, lines of the input or the ends of lines (the rest
//     of a line that a command left unread), each from a later input line.
// The history file starts in one of several states, picked from the input's
// bytes so that a replay meets the same one: missing (half the sessions), a
// FIFO, a symbolic link to a file outside the session directory, a read-only
// file, or a file whose last line has no newline. A FIFO must stay a FIFO and
// the link a link whose target is unchanged; an earlier entry must stay first,
// on a line of its own, with the run's lines after it, unless a clear removed
// it.
// The cipher also meets odd files: a FIFO, a read-only file, a directory and a
// symbolic link to a file outside the session directory. The FIFO and the
// directory must stay what they are, the file outside must stay a file and
// keep its content (unless a dialogue named the link as the cipher's output),
// and the read-only file its mode, and its content too when the session runs
// as another user: as root, a quarter of the sessions run as nobody through
// setpriv (root may write a read-only file, nobody may not).
//
// Kept out of the generator, because they legitimately ask for gigabytes of
// output or memory: "g" and "v" lengths from kLongestCode up (a code of
// 2^31 - 1 characters is a 2 GiB string), and bar-chart values from
// kLongestBar up (one asterisk per unit). Every input is checked for those
// after it is cut, and drawn again when it has one, even through a
// dialogue that went out of step. In an input with a line "n" (the only
// command line that starts the cipher) the byte '/' and the history file's
// name never appear, so the cipher only ever writes inside the session
// directory and never over the history file; elsewhere "/" divides.
//
// A campaign first replays the inputs of the tests (every bad input, every
// transcript input) as seeds, then draws its random sessions. Every session is
// reproducible from its own seed, printed with any failure; a failing input is
// also kept as a file that --replay runs again.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_files.h"
#include "file_bytes.h"
#include "sandbox.h"

namespace fs = std::filesystem;

using filebytes::readFile;
using filebytes::splitLines;
using filebytes::writeFile;

namespace {

const char* const kHistoryFile = "function_history.txt";
const std::string kFarewell = "Ok,sto uscendo...\n\n";
constexpr long long kLongestCode = 100000;
constexpr double kLongestBar = 100000;

// --- Random choices ----------------------------------------------------------

using Rng = std::mt19937_64;

std::uint64_t mixSeed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

bool chance(Rng& rng, double probability) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < probability;
}

long long between(Rng& rng, long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(rng);
}

const std::string& pick(Rng& rng, const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(
        between(rng, 0, static_cast<long long>(choices.size()) - 1))];
}

// --- Building blocks of the answers -------------------------------------------

const std::vector<std::string> kLimitIntegers = {"2147483647",
                                                 "2147483648",
                                                 "-2147483648",
                                                 "-2147483649",
                                                 "4294967296",
                                                 "4294967295",
                                                 "-1",
                                                 "0",
                                                 "-0",
                                                 "+7",
                                                 "007",
                                                 "99999999999999999999",
                                                 "-99999999999999999999"};
const std::vector<std::string> kDecimals = {
    "2.5",  "1e+06", "1e308", "1e309",  "-1e309", "nan", "inf", "-inf", "0.0001",
    "-7.5", "2,5",   ".5",    "1e-320", "-0.5",   "2.9", "1e",  "0x10", "3.4e38"};
const std::vector<std::string> kWords = {"abc",    "12abc",    "5 6", "trenta", "x",
                                         "Errore", "30 gradi", "1,5", "+",      "-",
                                         "e",      "5x",       "--1", "1 2 3"};
// The odd files of the session directory (see prepareDirectory).
const char* const kFifo = "fifo";
const char* const kReadOnly = "sola-lettura.txt";
const char* const kOutsideLink = "fuori.txt";
const std::string kReadOnlyContent = "da non cambiare\n";
const std::string kCipherOutsideContent = "fuori dalla sessione\n";

const std::vector<std::string> kFileNames = {
    "a.txt", "b.bin", "vuoto.txt",     "nuovo.txt", "mancante.txt", "dir",       ".",
    "..",    "a.txt", "file name.txt", kFifo,       kReadOnly,      kOutsideLink};
const std::vector<std::string> kKeys = {
    "chiave", "Key", "abc1", "\xE8", "a", "ZZZZZZZZZZZZZZZZZZ", "chiave segreta", "KEY"};
const std::vector<std::string> kExpressions = {
    "12",      "007",         "((7))",    "2+3*4",
    "2-3*4",   "10-2-3",      "100/10/5", "7/2",
    "2*(3+4)", "(1+2)*(3+4)", "3.5",      "3,5",
    "2(3)",    "2(3+4",       "2x+3",     "1/0",
    "0/0",     "-3+4",        "2*-3",     "2+",
    ")",       "(",           "2+3)",     "",
    "()",      "+",           "2 + 3",    "99999999999999999999*99999"};
const std::vector<std::string> kFormulas = {
    "H2O",          "NaCl",        "C6H12O6",     "Fe2O3",    "H2SO4", "He10", "CO",
    "Co",           "h2o",         "Ca(OH)2",     "2H2O",     "Abc",   "UUU",  "H0",
    "H99999999999", "H2147483647", "H2147483648", "H2O NaCl", "Xx9"};
const std::vector<std::string> kElements = {"H",  "C",  "O",  "Na", "Cl",   "Fe",
                                            "Xe", "In", "Sn", "na", "H ",   "",
                                            "Kr", "Fr", "Ra", "He", "\xE8", "\xC3\x9C"};
const std::vector<std::string> kLinearEquations = {"2x+3y=6",
                                                   "3x + 2y = 6",
                                                   "2x - 3y = 6",
                                                   "0x+0y=0",
                                                   "0x+0y=5",
                                                   "2x*3y=6",
                                                   "x+2y=6",
                                                   "2x+y=6",
                                                   "5x+0y=10",
                                                   "0x+4y=8",
                                                   "0x-4y=8",
                                                   "2 x+3y=6",
                                                   "5x",
                                                   "2x+-3y=6",
                                                   "99999999999x+1y=1",
                                                   "2147483647x+2147483647y=2147483647",
                                                   "-2147483648x-1y=-2147483648"};
const std::vector<std::string> kSystemEquations = {
    "2x+3y=8",     "1x+2y=5", "1x+1y=3", "1x-1y=1",
    "1.5x-2y=0.5", "2x+4y=6", "x+y=3",   "1e308x+1e308y=1e308",
    "nanx+1y=2",   "2x",      "+",       "3y=8"};
const std::vector<std::string> kChartTypes = {"Torta",  "torta",   "Barre", "barre", "TORTA",
                                              "Torta ", "barre\r", "",      "Linee"};

// Text of random bytes: mostly printable, with blanks, tabs, carriage
// returns, NUL and bytes above 127. Never '/' and never a newline.
std::string randomText(Rng& rng, std::size_t length) {
    static const std::string kSpecial = std::string(" \t\r\v\f", 5) + std::string(1, '\0') +
                                        "\xE8\xA9\xC3\xFF\x80"
                                        "()+-*=.,%#@";
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        char ch;
        if (chance(rng, 0.8)) {
            ch = static_cast<char>(between(rng, 33, 126));
        } else {
            ch = kSpecial[static_cast<std::size_t>(
                between(rng, 0, static_cast<long long>(kSpecial.size()) - 1))];
        }
        if (ch != '/' && ch != '\n') {
            text += ch;
        }
    }
    return text;
}

std::string longLine(Rng& rng) {
    const std::size_t length = static_cast<std::size_t>(between(rng, 300, 20000));
    switch (between(rng, 0, 3)) {
        case 0: return std::string(length, '9');
        case 1: return std::string(length, ' ') + "7";
        case 2: return std::string(length / 2, '(') + "1" + std::string(length / 2, ')');
        default: return randomText(rng, length);
    }
}

// What a user might type instead of the expected answer.
std::string junk(Rng& rng) {
    switch (between(rng, 0, 9)) {
        case 0: return "";
        case 1: return pick(rng, {" ", "\t", "  \t ", "\r"});
        case 2: return pick(rng, kWords);
        case 3: return pick(rng, kLimitIntegers);
        case 4: return pick(rng, kDecimals);
        case 5: return std::string(1, '\0') + pick(rng, {"", "1", "a"});
        case 6: return pick(rng, {"\xE8", "\xC3\xA8", "\xFF\xFE", "5\xE8"});
        case 7: return longLine(rng);
        default: return randomText(rng, static_cast<std::size_t>(between(rng, 1, 40)));
    }
}

// A line as typed: sometimes with blanks or a tab before, a blank after, or a
// carriage return at its end (a terminal that sends CR LF).
std::string decorate(Rng& rng, std::string line) {
    if (chance(rng, 0.04)) {
        line = pick(rng, {" ", "  ", "\t"}) + line;
    }
    if (chance(rng, 0.03)) {
        line += " ";
    }
    if (chance(rng, 0.03)) {
        line += "\r";
    }
    return line;
}

// --- Dialogues -----------------------------------------------------------------

struct Session {
    Rng& rng;
    std::string input;
    double mistakes;         // how often an answer is replaced by junk
    bool bigNumbers = true;  // false once a bar chart was typed
};

void addLine(Session& session, const std::string& line) {
    session.input += decorate(session.rng, line) + "\n";
}

// One answer line: usually the intended one, sometimes a mistake.
void answer(Session& session, const std::string& intended) {
    addLine(session, chance(session.rng, session.mistakes) ? junk(session.rng) : intended);
}

std::string smallInteger(Rng& rng) {
    return std::to_string(between(rng, -5, 20));
}

// An integer answer, at or past the 32-bit limits now and then.
std::string integer(Session& session) {
    if (session.bigNumbers && chance(session.rng, 0.2)) {
        return pick(session.rng, kLimitIntegers);
    }
    return smallInteger(session.rng);
}

std::string decimal(Session& session) {
    if (session.bigNumbers && chance(session.rng, 0.25)) {
        return pick(session.rng, kDecimals);
    }
    if (chance(session.rng, 0.5)) {
        return smallInteger(session.rng);
    }
    return std::to_string(static_cast<double>(between(session.rng, -1000, 1000)) / 8.0);
}

// Several number answers: one per line, or all of them on one line.
void numbers(Session& session, const std::vector<std::string>& values) {
    if (chance(session.rng, 0.2)) {
        std::string line;
        for (const std::string& value : values) {
            line += (line.empty() ? "" : " ") + value;
        }
        answer(session, line);
        return;
    }
    for (const std::string& value : values) {
        if (chance(session.rng, 0.05)) {
            addLine(session, "");  // a number read skips empty lines
        }
        answer(session, value);
    }
}

void countedValues(Session& session, bool decimals) {
    std::string count =
        chance(session.rng, 0.85) ? std::to_string(between(session.rng, -2, 6)) : integer(session);
    if (decimals && chance(session.rng, 0.2)) {
        count = pick(session.rng, {"2.5", "0", "-1", "1e308", "nan", "0.5"});
    }
    answer(session, count);
    const long long asked = std::max(0LL, std::min(8LL, std::atoll(count.c_str())));
    std::vector<std::string> values;
    for (long long i = 0; i < asked + between(session.rng, -1, 1); ++i) {
        values.push_back(decimals ? decimal(session) : integer(session));
    }
    numbers(session, values);
}

void settingsDialogue(Session& session) {
    answer(session, pick(session.rng, {"1", "2", "2", "3", "2x", "", "-2"}));
    answer(session, pick(session.rng, {"1", "2", "3", "4", "abc", "0"}));
}

void historyDialogue(Session& session) {
    answer(session, pick(session.rng, {"v", "v", "c", "vv", "v v", "", "x", "V"}));
}

void baseDialogue(Session& session) {
    const std::string choice = pick(session.rng, {"1", "1", "2", "2", "3", "1 2", "abc"});
    answer(session, choice);
    const std::string base =
        chance(session.rng, 0.7) ? std::to_string(between(session.rng, -1, 17)) : integer(session);
    if (choice == "2") {
        std::string digits = chance(session.rng, 0.7)
                                 ? std::to_string(between(session.rng, 0, 1000000))
                                 : pick(session.rng, {"0011", "1010", "377", "12A", "-5",
                                                      "99999999999", "2147483648", ""});
        numbers(session, {digits, base});
    } else {
        numbers(session, {integer(session), base});
    }
}

void bodyDialogue(Session& session) {
    answer(session, pick(session.rng, {"M", "m", "F", "f", "x", "MF"}));
    numbers(session, {chance(session.rng, 0.8) ? std::to_string(between(session.rng, 18, 90))
                                               : pick(session.rng, {"30,5", "trenta", "-1"}),
                      decimal(session), decimal(session)});
}

void expressionDialogue(Session& session) {
    const std::string mode = pick(session.rng, {"1", "2", "0", "-1", "7", "1,5", "abc"});
    answer(session, mode);
    if (std::atoi(mode.c_str()) >= 2) {
        answer(session, chance(session.rng, 0.8) ? pick(session.rng, kExpressions)
                                                 : randomText(session.rng, 30));
        return;
    }
    const std::vector<std::string> simple = {"3+4", "3 + 4", "7/2", "-7/2", "3*-4",
                                             "5%2", "5/0",   "a+b", "3 x 4"};
    if (chance(session.rng, 0.6)) {
        answer(session, pick(session.rng, simple));
    } else {
        numbers(session, {integer(session) + pick(session.rng, {"+", "-", "*", "/", "%", " x "}) +
                          integer(session)});
    }
}

void chartDialogue(Session& session) {
    const std::string type = pick(session.rng, kChartTypes);
    addLine(session, type);
    const bool bar = type == "Barre" || type == "barre";
    if (bar) {
        session.bigNumbers = false;
    }
    answer(session, chance(session.rng, 0.8) ? "Titolo del grafico" : junk(session.rng));
    if (bar) {
        answer(session, "asse x");
        answer(session, "asse y");
    }
    const long long count = between(session.rng, 0, 6);
    for (long long i = 0; i < count; ++i) {
        const std::string value =
            bar ? pick(session.rng, {"0", "5", "12", "2.9", "-0.5", "abc", "3 4", "100"})
                : (chance(session.rng, 0.7) ? std::to_string(between(session.rng, 0, 100))
                                            : decimal(session));
        answer(session, value);
        answer(session, pick(session.rng, {"mele", "", "due parole", "\xE8", "-1"}));
    }
    answer(session, pick(session.rng, {"-1", "-7.5", "-1", "-2147483649"}));
}

void cipherDialogue(Session& session) {
    const std::string choice = pick(session.rng, {"1", "2", "1", "12", "3", "", "a"});
    answer(session, choice);
    // The link to a file outside is offered as an input only: as an output
    // its target is written, as asked, and the check of it would say nothing.
    std::string output = pick(session.rng, kFileNames);
    while (output == kOutsideLink) {
        output = pick(session.rng, kFileNames);
    }
    std::vector<std::string> words = {pick(session.rng, kFileNames), output,
                                      pick(session.rng, kKeys)};
    if (chance(session.rng, 0.15)) {
        words[1] = words[0];  // the same file twice
    }
    numbers(session, words);
}

void generatorDialogue(Session& session) {
    // Never a valid length of kLongestCode or more: see the top comment.
    answer(session, pick(session.rng, {"0", "1", "5", "12", "64", "-3", "abc", "5 x", "+7",
                                       "2147483648", "-2147483649", "1e3", "99999"}));
}

void command(Session& session) {
    Rng& rng = session.rng;
    static const std::string kCommands = "#hik@asmdqprzutcwe123o4ngv5";
    if (chance(rng, 0.08)) {
        addLine(session, pick(rng, {"X", " x", "x ", "", "\xE8", "\xC3\xA8", "6", "0", "help",
                                    "Helpsite", "helpsite", "ab"}));
        return;
    }
    if (chance(rng, 0.03)) {
        addLine(session, junk(rng));
        return;
    }
    const char name = kCommands[static_cast<std::size_t>(
        between(rng, 0, static_cast<long long>(kCommands.size()) - 1))];
    addLine(session, std::string(1, name));
    switch (name) {
        case 'i': settingsDialogue(session); break;
        case '@': historyDialogue(session); break;
        case 'a':
        case 's': countedValues(session, false); break;
        case 'q': countedValues(session, true); break;
        case 'm': numbers(session, {decimal(session), decimal(session)}); break;
        case 'd':
            numbers(session, {integer(session), integer(session)});
            answer(session, pick(rng, {"1", "2", "0", "5", "-1", "abc"}));
            break;
        case 'p':
        case 'r': numbers(session, {integer(session), integer(session)}); break;
        case 'z':
        case 'u':
        case 't': answer(session, decimal(session)); break;
        case 'c': baseDialogue(session); break;
        case 'w': bodyDialogue(session); break;
        case 'e': expressionDialogue(session); break;
        case '1': answer(session, pick(rng, kLinearEquations)); break;
        case '2': numbers(session, {decimal(session), decimal(session), decimal(session)}); break;
        case '3':
            numbers(session, {chance(rng, 0.1) ? std::string(300, '1') + "x+1y=2"
                                               : pick(rng, kSystemEquations),
                              pick(rng, kSystemEquations)});
            break;
        case 'o': answer(session, pick(rng, kFormulas)); break;
        case '4':
            answer(session, pick(rng, kElements));
            answer(session, pick(rng, kElements));
            break;
        case 'n': cipherDialogue(session); break;
        case 'g':
        case 'v': generatorDialogue(session); break;
        case '5': chartDialogue(session); break;
        default: break;  // "#", "h", "k": no answers
    }
}

// --- What the generator must keep out --------------------------------------------

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// A "g" or "v" command line, wherever it comes from, is followed by an
// integer read that skips white space: that integer must stay below
// kLongestCode or fail to fit an int.
bool asksForHugeCode(const std::string& input) {
    for (std::size_t at = 0; at + 1 < input.size(); ++at) {
        if ((input[at] != 'g' && input[at] != 'v') || input[at + 1] != '\n') {
            continue;
        }
        std::size_t i = at + 2;
        while (i < input.size() && isBlank(input[i])) {
            ++i;
        }
        if (i < input.size() && input[i] == '+') {
            ++i;
        }
        long long value = 0;
        while (i < input.size() && input[i] >= '0' && input[i] <= '9' &&
               value <= std::numeric_limits<int>::max()) {
            value = value * 10 + (input[i] - '0');
            ++i;
        }
        if (value >= kLongestCode && value <= std::numeric_limits<int>::max()) {
            return true;
        }
    }
    return false;
}

// After a line that selects the bar chart, every number read of the data
// loop starts a line (after white space); no line may start with a number
// of kLongestBar or more, whatever dialogue it was meant for.
bool asksForHugeBar(const std::string& input) {
    std::istringstream lines(input);
    std::string line;
    bool barSelected = false;
    while (std::getline(lines, line)) {
        if (barSelected) {
            std::size_t start = 0;
            while (start < line.size() && isBlank(line[start])) {
                ++start;
            }
            const double value = std::strtod(line.c_str() + start, nullptr);
            if (value >= kLongestBar) {
                return true;
            }
        }
        barSelected = barSelected || line == "Barre" || line == "barre";
    }
    return false;
}

// True when some line of the input is exactly "n", which starts the cipher.
bool startsTheCipher(const std::string& input) {
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "n") {
            return true;
        }
    }
    return false;
}

// True when a cipher dialogue of the input, read word by word as the
// program reads it (choice, input name, output name), names the link to a
// file outside as its output: the program then writes the file behind it, as
// the user asked.
bool namesTheOutsideLinkAsAnOutput(const std::string& input) {
    std::istringstream text(input);
    std::string line;
    std::size_t offset = 0;
    while (std::getline(text, line)) {
        offset += line.size() + 1;
        if (line != "n") {
            continue;
        }
        std::istringstream rest(input.substr(std::min(offset, input.size())));
        std::string choice;
        std::string inputName;
        std::string outputName;
        if (rest >> choice >> inputName >> outputName && (choice == "1" || choice == "2") &&
            outputName == kOutsideLink) {
            return true;
        }
    }
    return false;
}

// The link to a file outside may be named once: as both the input and the
// output it would be transformed in place, which is what the cipher does with
// the same file under two names.
bool namesTheOutsideLinkOnce(const std::string& input) {
    const std::size_t first = input.find(kOutsideLink);
    return first == std::string::npos || input.find(kOutsideLink, first + 1) == std::string::npos;
}

bool isSafe(const std::string& input) {
    const bool namesStayInside = input.find('/') == std::string::npos &&
                                 input.find("function_history") == std::string::npos &&
                                 namesTheOutsideLinkOnce(input);
    return (namesStayInside || !startsTheCipher(input)) && !asksForHugeCode(input) &&
           !asksForHugeBar(input);
}

std::string draftSession(Rng& rng) {
    Session session{rng, "", chance(rng, 0.5) ? 0.03 : 0.15};
    const long long commands = between(rng, 1, 12);
    for (long long i = 0; i < commands; ++i) {
        command(session);
    }
    if (chance(rng, 0.6)) {
        session.input += "x\n";
    }
    if (chance(rng, 0.5)) {
        // End of input at any byte: inside an answer, between two answers,
        // before a newline.
        session.input.resize(static_cast<std::size_t>(
            between(rng, 0, static_cast<long long>(session.input.size()))));
    } else if (chance(rng, 0.1) && !session.input.empty()) {
        session.input.pop_back();
    }
    return session.input;
}

std::string generateSession(std::uint64_t sessionSeed, int& redraws) {
    Rng rng(sessionSeed);
    for (;;) {
        std::string input = draftSession(rng);
        if (isSafe(input)) {
            return input;
        }
        ++redraws;
    }
}

// --- Checking a run -----------------------------------------------------------------

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Empty when history, the lines that the run appended, is sound for this
// input, else what is wrong.
std::string historyLinesFault(const std::string& input, const std::string& history) {
    if (!history.empty() && history.back() != '\n') {
        return "the history file does not end with a newline";
    }
    const std::vector<std::string> inputLines = splitLines(input);
    std::size_t next = 0;
    std::size_t entry = 0;
    for (const std::string& line : splitLines(history)) {
        ++entry;
        while (next < inputLines.size() && !endsWith(inputLines[next], line)) {
            ++next;
        }
        if (next == inputLines.size()) {
            return "history line " + std::to_string(entry) +
                   " is not the end of a later input line";
        }
        ++next;
    }
    return "";
}

// --- States of the history file at the start -----------------------------------------

enum class HistoryState { missing, fifo, outsideLink, readOnly, noFinalNewline };

const std::string kOutsideContent = "non fa parte della cronologia\n";
const std::string kEarlierEntry = "voce precedente";

HistoryState historyStateFor(const std::string& input) {
    std::uint64_t digest = 14695981039346656037ULL;
    for (const char ch : input) {
        digest = (digest ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    switch (mixSeed(digest) % 8) {
        case 0: return HistoryState::fifo;
        case 1: return HistoryState::outsideLink;
        case 2: return HistoryState::readOnly;
        case 3: return HistoryState::noFinalNewline;
        default: return HistoryState::missing;
    }
}

// Root runs a quarter of the sessions as nobody, picked from the input's
// bytes like the history file's state, where setpriv is there: only then is
// a read-only file really read-only.
bool runsAsNobody(const std::string& input) {
    static const bool possible = geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0;
    std::uint64_t digest = 0x6E6F626F6479ULL;
    for (const char ch : input) {
        digest = (digest ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    return possible && mixSeed(digest) % 4 == 0;
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// dir and everything below it, links themselves and not their targets.
void giveToNobody(const fs::path& dir) {
    lchown(dir.c_str(), kNobody, kNoGroup);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        lchown(entry.path().c_str(), kNobody, kNoGroup);
    }
}

const char* historyStateName(HistoryState state) {
    switch (state) {
        case HistoryState::fifo: return "a FIFO";
        case HistoryState::outsideLink: return "a link to a file outside";
        case HistoryState::readOnly: return "a read-only file";
        case HistoryState::noFinalNewline: return "a file without a final newline";
        default: return "missing";
    }
}

// root holds the session directory "run"; the link's target is beside it.
void prepareHistory(const fs::path& root, HistoryState state) {
    const fs::path history = root / "run" / kHistoryFile;
    switch (state) {
        case HistoryState::fifo: mkfifo(history.c_str(), 0600); break;
        case HistoryState::outsideLink:
            writeFile(root / "outside.txt", kOutsideContent);
            fs::create_symlink(root / "outside.txt", history);
            break;
        case HistoryState::readOnly:
            writeFile(history, kEarlierEntry + "\n");
            fs::permissions(history,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case HistoryState::noFinalNewline: writeFile(history, kEarlierEntry); break;
        case HistoryState::missing: break;
    }
}

// Empty when the history file is sound for this input and starting state,
// else what is wrong.
std::string historyFault(const std::string& input, const fs::path& root, HistoryState state) {
    const fs::path historyPath = root / "run" / kHistoryFile;
    const fs::file_type type = fs::symlink_status(historyPath).type();
    std::string fault;
    if (state == HistoryState::fifo) {
        fault = type == fs::file_type::fifo ? "" : "the FIFO was replaced";
    } else if (state == HistoryState::outsideLink) {
        if (type != fs::file_type::symlink) {
            fault = "the link was replaced";
        } else if (readFile(root / "outside.txt") != kOutsideContent) {
            fault = "the file outside, behind the link, was changed";
        }
    } else if (state == HistoryState::missing) {
        if (!fs::exists(historyPath)) {
            fault = input.empty() ? "" : "no history file, though a command line was read";
        } else {
            fault = historyLinesFault(input, readFile(historyPath));
        }
    } else {
        // An earlier entry stays first, on a line of its own, unless a clear
        // removed it; a part of it glued to a line of the run is no input line.
        const std::string history = readFile(historyPath);
        const std::string earlierLine = kEarlierEntry + "\n";
        if (history.rfind(earlierLine, 0) == 0) {
            fault = historyLinesFault(input, history.substr(earlierLine.size()));
        } else if (history != kEarlierEntry || !input.empty()) {
            fault = historyLinesFault(input, history);
        }
    }
    return fault.empty() ? ""
                         : std::string("history file ") + historyStateName(state) + ": " + fault;
}

// --- Running the program ------------------------------------------------------------

struct Options {
    std::string program = ZENTROCALC_PROGRAM;
    long long sessions = 1000;
    int jobs = 1;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    bool singleSession = false;
    bool replayTestInputs = true;
    std::uint64_t sessionSeed = 0;
    double timeoutSeconds = 20;
    fs::path findings = "session-findings";
    std::vector<std::string> replays;
    int maxFailures = 10;
};

struct Job {
    std::string name;  // how to reproduce it
    std::string input;
};

// The session directory: files and a folder for the cipher to use, and odd
// ones: a FIFO nobody writes or reads, a read-only file, and a link to a file
// outside the directory. root holds the session directory "run" and the
// link's target.
void prepareDirectory(const fs::path& root) {
    const fs::path dir = root / "run";
    fs::create_directories(dir / "dir");
    writeFile(dir / "a.txt", "Testo di prova.\nSeconda riga.\n");
    writeFile(dir / "b.bin", std::string("\0\x01\x7F\x80\xFF\n\r\xE8 abcABC", 15));
    writeFile(dir / "vuoto.txt", "");
    mkfifo((dir / kFifo).c_str(), 0666);
    writeFile(dir / kReadOnly, kReadOnlyContent);
    fs::permissions(dir / kReadOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    writeFile(root / "fuori-originale.txt", kCipherOutsideContent);
    fs::create_symlink(root / "fuori-originale.txt", dir / kOutsideLink);
}

// Empty when the odd files are sound after the run, else what is wrong. The
// read-only file keeps its mode whoever runs; its content too unless root
// ran the session, who may write it (and so replace it).
std::string oddFilesFault(const fs::path& root, bool asRoot, bool outsideNamedAsOutput) {
    const fs::path dir = root / "run";
    if (fs::symlink_status(dir / kFifo).type() != fs::file_type::fifo) {
        return "the FIFO was replaced";
    }
    if (!fs::is_directory(fs::symlink_status(dir / "dir"))) {
        return "the directory was replaced";
    }
    const fs::path outside = root / "fuori-originale.txt";
    if (!fs::is_regular_file(fs::symlink_status(outside))) {
        return "the file outside, behind the link, was replaced";
    }
    if (!outsideNamedAsOutput && readFile(outside) != kCipherOutsideContent) {
        return "the file outside, behind the link, was changed";
    }
    const fs::file_status readOnly = fs::symlink_status(dir / kReadOnly);
    if (!fs::is_regular_file(readOnly) ||
        (readOnly.permissions() & fs::perms::all) !=
            (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)) {
        return "the read-only file lost its mode";
    }
    if (!asRoot && readFile(dir / kReadOnly) != kReadOnlyContent) {
        return "the read-only file was changed";
    }
    return "";
}

// Sanitizer settings for the runs, unless the caller chose its own.
std::vector<std::string> sanitizerDefaults() {
    std::vector<std::string> settings;
    if (std::getenv("ASAN_OPTIONS") == nullptr) {
        settings.push_back("ASAN_OPTIONS=detect_leaks=1");
    }
    if (std::getenv("UBSAN_OPTIONS") == nullptr) {
        settings.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1");
    }
    return settings;
}

// Empty when the finished run kept every rule, else what went wrong. root
// holds the session directory "run".
std::string checkRun(const std::string& input, const sandbox::Result& run, const fs::path& root,
                     double timeoutSeconds, bool asRoot) {
    if (run.timedOut) {
        std::ostringstream text;
        text << "did not end within " << timeoutSeconds << " s";
        return text.str();
    }
    if (!sandbox::exitedWith(run, 0)) {
        return sandbox::describeEnd(run);
    }
    if (!run.errors.empty()) {
        return "wrote to standard error:\n" + run.errors.substr(0, 4000);
    }
    if (!endsWith(run.output, kFarewell)) {
        return "standard output does not end with the farewell line";
    }
    const std::string fault = oddFilesFault(root, asRoot, namesTheOutsideLinkAsAnOutput(input));
    return fault.empty() ? historyFault(input, root, historyStateFor(input)) : fault;
}

// Runs one session in a fresh directory, with the history file in the
// state its input picks; empty when it kept every rule.
std::string runSession(const Options& options, const Job& job) {
    const fs::path root = sandbox::makeTemporaryDirectory("zentrocalc-session-");
    prepareDirectory(root);
    prepareHistory(root, historyStateFor(job.input));
    sandbox::Request request;
    request.program = options.program;
    request.input = job.input;
    request.directory = root / "run";
    request.environment = sanitizerDefaults();
    request.timeLimitSeconds = options.timeoutSeconds;
    const bool asNobody = runsAsNobody(job.input);
    if (asNobody) {
        // The session directory and all in it become the other user's, as if
        // that user had made them; the file outside stays root's.
        fs::permissions(root,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        giveToNobody(root / "run");
        request.prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                          "--clear-groups"};
    }
    const std::string fault = checkRun(job.input, sandbox::run(request), root,
                                       options.timeoutSeconds, geteuid() == 0 && !asNobody);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return fault;
}

std::string hex(std::uint64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64, value);
    return buffer;
}

void reportFailure(const Options& options, const Job& job, const std::string& fault) {
    fs::create_directories(options.findings);
    std::string fileName = job.name;
    for (char& ch : fileName) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '-';
        }
    }
    const fs::path kept = fs::absolute(options.findings / (fileName + ".input"));
    writeFile(kept, job.input);
    std::cout << "FAIL " << job.name << ": " << fault << "\n  input kept in " << kept.string()
              << "\n  run it again with: session_fuzzer --replay " << kept.string() << "\n"
              << std::flush;
}

// Runs the jobs that nextJob hands out, options.jobs at a time, each in the
// sandbox, until it has none left or too many failed. Returns the failure
// count.
int runJobs(const Options& options, const std::function<bool(Job&)>& nextJob) {
    std::mutex lock;
    int failures = 0;
    auto worker = [&]() {
        for (;;) {
            Job job;
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (failures >= options.maxFailures || !nextJob(job)) {
                    return;
                }
            }
            const std::string fault = runSession(options, job);
            if (!fault.empty()) {
                const std::lock_guard<std::mutex> guard(lock);
                ++failures;
                reportFailure(options, job, fault);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < options.jobs; ++i) {
        workers.emplace_back(worker);
    }
    for (std::thread& thread : workers) {
        thread.join();
    }
    return failures;
}

// The inputs of the tests, the ones most likely to find a regression: every
// bad input and every input of every transcript case, as they are typed
// (files the cases give are not made; the session directory's are there).
// Inputs the generator would never draw are left out.
std::vector<Job> testInputs(int& leftOut) {
    std::vector<Job> jobs;
    auto add = [&](const std::string& name, const std::string& input) {
        if (isSafe(input)) {
            jobs.push_back({name, input});
        } else {
            ++leftOut;
        }
    };
    for (const casefiles::BadInput& bad : casefiles::readBadInputs(ZENTROCALC_BAD_INPUTS)) {
        add("seed bad_input." + bad.name, bad.input);
    }
    for (const fs::path& path : casefiles::findCases(ZENTROCALC_CASES)) {
        const casefiles::Case testCase = casefiles::readCase(path, ZENTROCALC_CASES);
        for (const casefiles::Section& section : testCase.sections) {
            if (section.kind == "input") {
                add("seed transcript " + casefiles::caseName(path, ZENTROCALC_CASES) +
                        (section.name.empty() ? "" : " " + section.name),
                    section.content);
            }
        }
    }
    return jobs;
}

void usage() {
    std::cout << "usage: session_fuzzer [--program PATH] [--sessions N] [--jobs N] [--seed N]\n"
                 "                      [--session-seed N] [--timeout SECONDS] [--findings DIR]\n"
                 "                      [--max-failures N] [--print] [--no-seeds]\n"
                 "                      [--replay FILE...]\n"
                 "--seed picks the sessions of a campaign (default: from the clock);\n"
                 "--session-seed runs the one session printed with a failure;\n"
                 "--print writes the generated input of --session-seed and exits;\n"
                 "--no-seeds skips the test inputs that a campaign replays first.\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool printOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--program") {
            options.program = value();
        } else if (arg == "--sessions") {
            options.sessions = std::stoll(value());
        } else if (arg == "--jobs") {
            options.jobs = std::max(1, std::stoi(value()));
        } else if (arg == "--seed") {
            options.seed = std::stoull(value(), nullptr, 0);
            options.seedGiven = true;
        } else if (arg == "--session-seed") {
            options.sessionSeed = std::stoull(value(), nullptr, 0);
            options.singleSession = true;
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::stod(value());
        } else if (arg == "--findings") {
            options.findings = value();
        } else if (arg == "--max-failures") {
            options.maxFailures = std::max(1, std::stoi(value()));
        } else if (arg == "--print") {
            printOnly = true;
        } else if (arg == "--no-seeds") {
            options.replayTestInputs = false;
        } else if (arg == "--replay") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
                options.replays.push_back(argv[++i]);
            }
        } else {
            usage();
            return 2;
        }
    }
    if (!options.seedGiven) {
        options.seed =
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }

    int redraws = 0;
    long long handedOut = 0;
    std::size_t bytes = 0;
    std::function<bool(Job&)> nextJob;
    if (!options.replays.empty()) {
        nextJob = [&](Job& job) {
            if (handedOut == static_cast<long long>(options.replays.size())) {
                return false;
            }
            const std::string& file = options.replays[static_cast<std::size_t>(handedOut++)];
            job = {"replay " + file, readFile(file)};
            bytes += job.input.size();
            return true;
        };
    } else if (options.singleSession) {
        if (printOnly) {
            std::cout << generateSession(options.sessionSeed, redraws);
            return 0;
        }
        nextJob = [&](Job& job) {
            if (handedOut > 0) {
                return false;
            }
            ++handedOut;
            job = {"session-seed " + hex(options.sessionSeed),
                   generateSession(options.sessionSeed, redraws)};
            bytes += job.input.size();
            return true;
        };
    } else {
        int leftOut = 0;
        const std::vector<Job> seeds =
            options.replayTestInputs ? testInputs(leftOut) : std::vector<Job>{};
        std::cout << "session fuzzer: " << seeds.size() << " test inputs (" << leftOut
                  << " left out), then seed " << hex(options.seed) << ", " << options.sessions
                  << " sessions, " << options.jobs << " at a time\n"
                  << std::flush;
        nextJob = [&, seeds](Job& job) {
            const long long seedCount = static_cast<long long>(seeds.size());
            if (handedOut < seedCount) {
                job = seeds[static_cast<std::size_t>(handedOut++)];
                bytes += job.input.size();
                return true;
            }
            if (handedOut == seedCount + options.sessions) {
                return false;
            }
            const std::uint64_t sessionSeed =
                mixSeed(options.seed + static_cast<std::uint64_t>(handedOut++ - seedCount));
            job = {"session-seed " + hex(sessionSeed), generateSession(sessionSeed, redraws)};
            bytes += job.input.size();
            return true;
        };
    }

    const auto start = std::chrono::steady_clock::now();
    const int failures = runJobs(options, nextJob);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "session fuzzer: %lld sessions (%zu input bytes, %d drawn again), %d failed, "
        "%.1f s\n",
        handedOut, bytes, redraws, failures, seconds);
    return failures == 0 ? 0 : 1;
}
