// Zentrocalc: the interactive shell. Start-up, the command loop with its
// dispatch table, and one handler per command. Handlers read their answers
// from standard input and leave the computing to the tool modules.
//
// End of standard input when a command line is due ends the run as "x" does.
// Every dialogue recovers a read of its own that failed before it returns, so
// the command loop only ever meets a stream that is good or at its end.
// [decision: eof-at-prompt] [decision: dialogue-recovers-its-read]

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Charts.h"
#include "calculator.h"
#include "chemestyR.h"
#include "commandline.h"
#include "console.h"
#include "controlgeneral.h"
#include "cripton.h"
#include "equation.h"
#include "expression.h"
#include "gencode.h"
#include "launch.h"
#include "memory.h"
#include "messages.h"

namespace {

using console::lineEnd;
using console::printMessage;
using console::printNumber;
using console::printPath;
using console::Read;

// The shell prompt carries the program's title while it runs and is put back
// to the usual Debian prompt when it ends.
constexpr const char* kTitlePromptCommand = R"(PS1="\[\e]0;Zentrocalc\a\]${PS1}")";
constexpr const char* kRestorePromptCommand =
    R"cmd(PS1='\[\e]0;\u@\h: \w\a\]${debian_chroot:+($debian_chroot)}\u@\h:\w\$ ')cmd";

// How long the farewell line stays before the program ends.
constexpr int kFarewellPauseMs = 750;

constexpr const char* kRightsNoticeStartUp = "Tutti i diritti sono riservati a Zentrocalc TM";
constexpr const char* kRightsNoticeRedraw = "Tutti i diritti sono riservati a Zentrocalc\xA9";

void printInvalidCommand(int leadingLineEnds) {
    console::printLines({{"", leadingLineEnds}, {"Funzione non valida.Riprova", 2}});
}

void printBanner(const char* rightsNotice) {
    console::printLines({
        {"Zentrocalc"},
        {rightsNotice, 2},
        {"Premi '#' per la lista di comandi", 2},
        {"Premi 'h' per aiuto", 3},
        {"Attenzione:1) se inserisci male i comandi il sistema potrebbe non funzionare "
         "correttamente."},
        {"           2) bisogna inserire esclusivamente il dato (numero,lettera ecc..) "
         "richieto dal comando,"},
        {"              altrimenti potrebbero verificarsi errori anomali o l'avvio di "
         "funzioni indesiderate (come il doppio avvio di una funzione)."},
        {"In questi casi sarai costretto a riavviare il programma o chiuderlo e riaprirlo "
         "se non e' possibile riavviarlo."},
    });
}

// The title assignment reaches only the child shell; at a terminal the
// window gets the title through the terminal's own sequence too.
void startUp() {
    launch::runShell(kTitlePromptCommand);
    console::showTitle("Zentrocalc");
    printBanner(kRightsNoticeStartUp);
    lineEnd(2);
}

// Prints the prompt and reads the next command line. Fails when no line was
// read: standard input has ended (kEnded), and the run is then over, or the
// line was too long for memory (kRefused), and was dropped.
Read promptForCommand(std::string& line) {
    console::printLines({{"Cosa vuoi fare?", 2}});
    printPath();
    console::beginCommandPrompt();
    const Read read = console::readLine(line);
    console::beginCommand();
    return read;
}

// The farewell is printed whatever Ctrl-C did after "x": the command and the
// shell command end first, and a Ctrl-C in the farewell's pause only ends it.
// [decision: farewell-always]
void leave() {
    console::endCommand();
    launch::runShell(kRestorePromptCommand);
    console::endCommand();
    console::beginCommand();
    console::printLines({{"Ok,sto uscendo...", 2}});
    console::pause(kFarewellPauseMs);
}

// --- Command list, help, settings, screen and history ----------------------

void showCommandList() {
    console::printLines({
        {"", 1},
        {"Comandi:", 2},
        {"esci = x"},
        {"pulisci ui = k"},
        {"cronologia = @"},
        {"aiuto = h"},
        {"impostazioni = i"},
        {"addizione = a"},
        {"sottrazione = s"},
        {"moltiplicazione = m"},
        {"divisione = d"},
        {"seno = z"},
        {"coseno = u"},
        {"potenza = p"},
        {"media = q"},
        {"espressione = e"},
        {"tangente = t"},
        {"radice = r"},
        {"conversione tra basi = c"},
        {"generazione di codici = g"},
        {"calcolo massa grassa e magra = w"},
        {"generatore password = v"},
        {"calcolo convalente legami = 4"},
        {"sistema lineare equazioni = 3"},
        {"Equazioni 2 grado = 2"},
        {"Equazioni (ax+by=c) = 1"},
        {"cripta e encripta un file = n"},
        {"calcolo massa molecole = o", 2},
    });
}

void showHelp() {
    console::printLines({
        {"Per eseguire una comando ti basta seguire i seguenti passaggi:"},
        {"1. srivi solo la lettera oppure numero del comando"},
        {"2. inserisci i valori rischiesti o segui la procedura.", 2},
        {"Se hai problemi visita il nostro sito oppure digita il comando 'helpsite'"},
    });
}

void showInformationPages() {
    lineEnd();
    std::cout << "Info:";
    lineEnd(2);
    std::cout << "Privacy Policy = 1";
    lineEnd();
    std::cout << "Tearm and Conditions = 2";
    lineEnd();
    std::cout << "Info sul programma = 3";
    lineEnd(2);
    printPath();
    std::int32_t page = 0;
    if (!console::readWholeLineNumber(page)) {
        printInvalidCommand(2);
        return;
    }
    switch (page) {
        case 1: launch::openSitePage("/privacy.md"); break;
        case 2: launch::openSitePage("/terms%20and%20conditions.md"); break;
        case 3: launch::openSitePage("/programsfile/info"); break;
        default: printInvalidCommand(1); break;
    }
}

void openSettings() {
    console::printLines({{"Impostazioni", 3}, {"Comandi:", 2}, {"Info=2", 3}});
    printPath();
    std::int32_t entry = 0;
    if (!console::readWholeLineNumber(entry)) {
        printInvalidCommand(1);
        return;
    }
    if (entry == 2) {
        showInformationPages();
    }
}

void redrawScreen() {
    launch::runShell("clear");
    printBanner(kRightsNoticeRedraw);
}

memoryh::Shown historyViewForm() {
    if (!console::atTerminal()) {
        return memoryh::Shown::kAsTheyAre;
    }
    return console::atUtf8Terminal() ? memoryh::Shown::kControlsVisibleInUtf8
                                     : memoryh::Shown::kControlsVisible;
}

void viewOrClearHistory() {
    console::printLines({{"Vuoi vedere(v) o cancellare(c) la cronologia?"}});
    printPath();
    std::string answer;
    console::readLine(answer);
    if (answer == "v") {
        // A history file may come from anyone (a shared or downloaded
        // folder): at a terminal its control characters are shown, not
        // obeyed, and a UTF-8 terminal gets its characters whole. Pipes and
        // files get every byte. A view stopped by Ctrl-C or by a failed write
        // leaves nothing more to say.
        // [decision: history-view-controls]
        memoryh::load_history();
        const auto shown = memoryh::printHistory(std::cout, historyViewForm());
        if (!shown && shown.reason == memoryh::Reason::kNoMemory) {
            printMessage(messages::text(shown.reason));
        }
    } else if (answer == "c") {
        memoryh::clear_history();
        console::forgetCommandLines();
        printMessage("Fatto!");
    } else {
        // A longer answer, one with a blank, and any other single character
        // are refused alike; the history is untouched.
        // [decision: history-question-refusals]
        printInvalidCommand(2);
    }
}

// --- Arithmetic, trigonometry, bases, body composition ----------------------

// The calculators' prompt for each value, and the label of every result
// line but those of the bases and the root.
constexpr const char* kValuePrompt = "Valore: ";
constexpr const char* kResultLabel = "Risultato: ";

void printValuePrompt() {
    std::cout << kValuePrompt;
}

void printCountPrompt() {
    std::cout << "Inserisci quanti valori vuoi utilizzare: ";
}

// --- Reads that say why they failed ------------------------------------------
//
// The console's reads never print. These helpers read for a handler and,
// when the read fails, print the input error (messages.h): the number reads
// for any failure, the end of input included, since a calculator answers a
// value it never got with the error; the text reads only for an answer
// refused (a line or word too long for memory), and nothing at the end of
// input. Each returns its read.

// The input error when read was refused.
Read saidIfRefused(Read read) {
    if (!read && read.reason == console::Reason::kRefused) {
        printMessage(messages::text(read.reason));
    }
    return read;
}

// A whole-line number, with the input error when it could not be read.
template <typename Number>
Read readWholeLineNumberOrError(Number& value) {
    const Read read = console::readWholeLineNumber(value);
    if (!read) {
        console::printInputError();
    }
    return read;
}

// A leading number, with the input error and the line recovered when it
// could not be read.
template <typename Number>
Read readLeadingNumberOrError(Number& value) {
    const Read read = console::readLeadingNumber(value);
    if (!read) {
        console::printInputError();
        console::recoverInput();
    }
    return read;
}

Read readLineOrError(std::string& line) {
    return saidIfRefused(console::readLine(line));
}

Read readWordOrError(std::string& word) {
    return saidIfRefused(console::readWord(word));
}

// The end of a calculator dialogue whose last value shares its line: more
// than blanks after it refuses the value with the input error.
Read finishLastValue() {
    const Read finished = console::finishAnswerLine();
    if (!finished) {
        console::printInputError();
    }
    return finished;
}

// Asks for the values numbered first to count and folds each into total.
// Fails when one could not be read, after the input error. The numbering
// runs in 64 bits so that the largest count cannot overflow it.
// [decision: values-numbered-64]
Read foldValues(std::int64_t first, std::int32_t count, std::int64_t& total,
                std::int64_t (*combine)(std::int64_t, std::int32_t)) {
    for (std::int64_t i = first; i <= count; ++i) {
        printValuePrompt();
        std::int32_t value = 0;
        if (const Read read = readLeadingNumberOrError(value); !read) {
            return read;
        }
        total = combine(total, value);
    }
    return outcome::done<console::Reason>();
}

void addValues() {
    printCountPrompt();
    std::int32_t count = 0;
    if (!readWholeLineNumberOrError(count)) {
        return;
    }
    std::int64_t sum = 0;
    if (!foldValues(1, count, sum, calculator::add)) {
        return;
    }
    if (count >= 1 && !finishLastValue()) {
        return;
    }
    std::cout << kResultLabel << sum;
}

void subtractValues() {
    printCountPrompt();
    std::int32_t count = 0;
    if (!readLeadingNumberOrError(count)) {
        return;
    }
    // The first value is asked for whatever the count; it may follow the
    // count on the same line.
    printValuePrompt();
    std::int32_t first = 0;
    if (!readWholeLineNumberOrError(first)) {
        return;
    }
    std::int64_t difference = first;
    if (!foldValues(2, count, difference, calculator::subtract)) {
        return;
    }
    if (count >= 2 && !finishLastValue()) {
        return;
    }
    std::cout << kResultLabel << difference;
}

// Asks for two values, each after its prompt, each with the number check.
// Fails when either could not be read, after the input error.
template <typename Number>
Read askTwoValues(const char* firstPrompt, Number& a, const char* secondPrompt, Number& b) {
    std::cout << firstPrompt;
    if (const Read read = readWholeLineNumberOrError(a); !read) {
        return read;
    }
    std::cout << secondPrompt;
    return readWholeLineNumberOrError(b);
}

void multiplyValues() {
    console::printLines({{"Inserisci i due valori per eseguire la moltiplicazione:"}});
    double a = 0;
    double b = 0;
    if (!askTwoValues(kValuePrompt, a, kValuePrompt, b)) {
        return;
    }
    std::cout << kResultLabel;
    printNumber(a * b);
}

void divideValues() {
    std::int32_t a = 0;
    std::int32_t b = 0;
    console::printLines(
        {{"Inserisci i due valori per eseguire la divisone (NO valori decimali):"}});
    if (!askTwoValues(kValuePrompt, a, kValuePrompt, b)) {
        return;
    }
    console::printLines({{"IL risultato lo vuoi normale(1) o con il resto(2)?"}});
    printPath();
    std::int32_t mode = 0;
    if (!readWholeLineNumberOrError(mode)) {
        return;
    }
    if (mode <= 1) {
        // Floating division: a divisor of 0 gives an infinity, as it should.
        // [decision: division-by-zero]
        std::cout << kResultLabel;
        printNumber(static_cast<double>(a) / b);
        return;
    }
    const auto division = calculator::wholeDivision(a, b);
    if (!division) {
        printMessage(messages::text(division.reason));
        return;
    }
    std::cout << kResultLabel << division.value->quotient;
    lineEnd();
    std::cout << "Resto: " << division.value->remainder;
    lineEnd();
}

void averageValues() {
    printCountPrompt();
    double count = 0;
    if (!readWholeLineNumberOrError(count)) {
        return;
    }
    // A fractional count asks for its whole part of values but still
    // divides by the count as typed.
    calculator::ExactSum sum;
    bool anyValueRead = false;
    for (double k = 1.0; k <= count; k += 1.0) {
        printValuePrompt();
        double value = 0;
        if (!readLeadingNumberOrError(value)) {
            return;
        }
        calculator::addToSum(sum, value);
        anyValueRead = true;
    }
    if (anyValueRead && !finishLastValue()) {
        return;
    }
    std::cout << kResultLabel;
    printNumber(calculator::meanOf(sum, count));
}

void raiseToPower() {
    std::int32_t base = 0;
    std::int32_t exponent = 0;
    if (!askTwoValues("Inserisci il numero: ", base, "Inserisci l'esponente: ", exponent)) {
        return;
    }
    const auto power = calculator::power(base, exponent);
    if (!power) {
        printMessage(messages::text(power.reason));
        return;
    }
    std::cout << kResultLabel;
    if (power.value->whole) {
        std::cout << *power.value->whole;
    } else {
        printNumber(power.value->value);
    }
}

void takeRoot() {
    std::int32_t number = 0;
    std::int32_t index = 0;
    if (!askTwoValues("Inserisci il numero: ", number,
                      "Inserisci l'esponente per la radice: ", index)) {
        return;
    }
    const double root = calculator::nthRoot(number, index);
    std::cout << "La radice " << index << "-esima di " << number << " e': ";
    printNumber(root);
    lineEnd();
}

// Where a single-precision read rounds to infinity, and so fails: halfway
// between the largest float and 2^128.
constexpr double kFloatOverflow = 0x1.ffffffp127;

// The angle is reduced from its text as typed, exactly; the answers taken
// are those of a single-precision read still: beyond its range the number is
// refused as that read refused it. Fails after the input error.
Read readAngle(calculator::ReducedAngle& angle) {
    std::cout << "Inserisci valore:";
    double degrees = 0;
    std::string typed;
    if (const Read read = console::readWholeLineNumber(degrees, typed); !read) {
        console::printInputError();
        return read;
    }
    if (std::fabs(degrees) < kFloatOverflow) {
        // The stream's read takes no number that is not a decimal of the
        // reduction's forms; were one taken, it would be refused all the
        // same.
        if (const auto reduced = calculator::reduceDegrees(typed); reduced) {
            angle = *reduced.value;
            return outcome::done<console::Reason>();
        }
    }
    console::printInputError();
    return outcome::failed(console::Reason::kRefused);
}

void showTrigonometric(double (*function)(const calculator::ReducedAngle&)) {
    calculator::ReducedAngle angle;
    if (!readAngle(angle)) {
        return;
    }
    std::cout << kResultLabel;
    printNumber(function(angle));
}

void showSine() {
    showTrigonometric(calculator::sineOf);
}

void showCosine() {
    showTrigonometric(calculator::cosineOf);
}

void showTangent() {
    calculator::ReducedAngle angle;
    if (!readAngle(angle)) {
        return;
    }
    const auto tangent = calculator::tangentOf(angle);
    if (!tangent) {
        printMessage(messages::text(tangent.reason));
        return;
    }
    std::cout << kResultLabel;
    printNumber(*tangent.value);
}

// The digits or the value a conversion gave, or its refusal. The base ends
// the dialogue: its line is finished before anything is converted.
// [decision: base-conversion-refusals]
void printConversion(const outcome::Result<std::string, calculator::Reason>& result) {
    if (!result) {
        printMessage(messages::text(result.reason));
        return;
    }
    std::cout << "Il risultato: " << *result.value;
    lineEnd(2);
}

void convertFromDecimal() {
    std::cout << "Inserisci il numero da convertire: ";
    std::int32_t number = 0;
    if (!readLeadingNumberOrError(number)) {
        return;
    }
    std::cout << "Inserisci la base di destinazione: ";
    std::int32_t base = 0;
    if (!readLeadingNumberOrError(base) || !finishLastValue()) {
        return;
    }
    printConversion(calculator::toBase(number, base));
}

void convertToDecimal() {
    std::cout << "Inserisci il numero da convertire: ";
    std::string digits;
    if (!console::readWord(digits)) {
        console::printInputError();
        return;
    }
    std::cout << "Inserisci la base di partenza: ";
    std::int32_t base = 0;
    if (!readLeadingNumberOrError(base) || !finishLastValue()) {
        return;
    }
    const auto value = calculator::fromBase(digits, base);
    printConversion(value ? outcome::success<calculator::Reason>(std::to_string(*value.value))
                          : outcome::failure<std::string>(value.reason));
}

void convertBase() {
    console::printLines({
        {"Scegli un'opzione:"},
        {"1. Converti da base 10 a un'altra base"},
        {"2. Converti da un'altra base a base 10", 3},
    });
    printPath();
    std::int32_t choice = 0;
    if (!readWholeLineNumberOrError(choice)) {
        return;
    }
    if (choice == 1) {
        convertFromDecimal();
    } else if (choice == 2) {
        convertToDecimal();
    } else {
        console::printLines({{"Scelta non valida"}});
    }
}

bool isAsciiLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The sex answer is one letter alone on its word; the age may follow it on
// its line. Fails, with the input error printed and the line dropped, for
// any other word ("30", "Maschio", "M30"). At the end of input the dialogue
// goes on to the age, whose read then reports it.
Read readSex(char& sex) {
    std::string word;
    const Read read = console::readWord(word);
    if (!read) {
        if (read.reason == console::Reason::kEnded) {
            return outcome::done<console::Reason>();
        }
        console::printInputError();
        return read;
    }
    if (word.size() != 1 || !isAsciiLetter(word[0])) {
        console::printInputError();
        console::recoverInput();
        return outcome::failed(console::Reason::kRefused);
    }
    sex = word[0];
    return read;
}

void estimateBodyFat() {
    std::cout << "Inserire il sesso (M/F): ";
    char sex = 'F';
    if (!readSex(sex)) {
        return;
    }
    std::cout << "Inserire l'eta': ";
    std::int32_t age = 0;
    if (!readWholeLineNumberOrError(age)) {
        return;
    }
    std::cout << "Inserire il peso (Kg): ";
    double weight = 0;
    if (!readLeadingNumberOrError(weight)) {
        return;
    }
    std::cout << "Inserire l'altezza (cm): ";
    double height = 0;
    if (!readLeadingNumberOrError(height) || !finishLastValue()) {
        return;
    }
    const auto masses = calculator::bodyMassesKg(sex, age, weight, height);
    if (!masses) {
        printMessage(messages::text(masses.reason));
        return;
    }
    std::cout << "Massa grassa: ";
    printNumber(masses.value->fatKg);
    std::cout << " Kg";
    lineEnd();
    std::cout << "Massa magra: ";
    printNumber(masses.value->leanKg);
    std::cout << " Kg";
    lineEnd();
}

// --- Expressions -------------------------------------------------------------

// One whole expression, taken as one word. More than blanks after it on its
// line makes it malformed: the expression was typed with blanks in it, or
// with a second answer beside it.
// [decision: malformed-expression]
void evaluateComplexExpression() {
    std::cout << "Inserisci l'espressione: ";
    std::string text;
    if (!console::readWord(text)) {
        // Input ended before any word (or the word could not be held in
        // memory): there is nothing to evaluate.
        console::printInputError();
        return;
    }
    const Read alone = console::finishAnswerLine();
    std::cout << kResultLabel;
    const auto value = alone ? expression::parseExpression(text)
                             : outcome::failure<double>(expression::Reason::kMalformed);
    if (value) {
        printNumber(*value.value);
    } else {
        std::cout << messages::text(value.reason);
    }
    lineEnd();
}

bool isSimpleOperator(char op) {
    return op == '+' || op == '-' || op == '*' || op == '/';
}

// Reads number, operator, number of the simple mode. The first number may be
// followed at once by its operator; the second ends as every number answer
// and is the last of its line. Fails, with the line recovered, when any of
// the three cannot be read or the operator is not one of the four, or when
// more than blanks follow.
// [decision: simple-mode-operator]
Read readSimpleOperation(std::int32_t& a, char& op, std::int32_t& b) {
    Read read = console::readLeadingNumber(a, "+-*/");
    if (read) {
        read = console::readChar(op);
    }
    if (read && !isSimpleOperator(op)) {
        read = outcome::failed(console::Reason::kRefused);
    }
    if (read) {
        read = console::readLeadingNumber(b);
    }
    if (!read) {
        console::recoverInput();
        return read;
    }
    return console::finishAnswerLine();
}

// One integer operation, number operator number. Any of the three that
// cannot be read (a letter, an out-of-range number, a decimal, an operator
// other than + - * /, the end of input), or more than blanks after it, ends
// the command with the input error: no result is shown from values that
// were never read.
// [decision: simple-mode-refusals]
void evaluateSimpleExpression() {
    std::cout << "Inserisci l'espressione': ";
    std::int32_t a = 0;
    std::int32_t b = 0;
    char op = 0;
    if (!readSimpleOperation(a, op, b)) {
        console::printInputError();
        return;
    }
    std::cout << kResultLabel;
    const auto result = calculator::simpleOperation(a, op, b);
    if (result) {
        std::cout << *result.value;
    } else {
        std::cout << messages::text(result.reason);
    }
    lineEnd();
}

void evaluateExpression() {
    console::printLines({{"Voi fare una espressione semplice(a+b)(1) o complessa(2)?"}});
    printPath();
    int mode = 0;
    if (!readWholeLineNumberOrError(mode)) {
        return;
    }
    if (mode >= 2) {
        evaluateComplexExpression();
    } else {
        evaluateSimpleExpression();
    }
}

// --- Equations -----------------------------------------------------------------

void solveLinearEquation() {
    std::cout << "Inserisci l'equazione di primo grado in forma generica (ax+by=c): ";
    std::string line;
    if (!readLineOrError(line)) {
        return;
    }
    const auto solution = equation::linearEquationSolution(line);
    if (solution) {
        std::cout << "x = ";
        printNumber(solution.value->x);
        std::cout << " y = ";
        printNumber(solution.value->y);
    } else {
        std::cout << messages::text(solution.reason);
    }
    lineEnd();
}

// A coefficient that cannot be read ends the command at once: its line is
// dropped and nothing is solved. The result line is the quadratic solver's.
// [decision: quadratic-unreadable]
void solveQuadraticEquation() {
    console::printLines(
        {{"Inserisci i coefficienti dell'equazione di secondo grado (ax^2 + bx + c = 0): "}});
    double coefficients[3] = {0, 0, 0};
    for (double& coefficient : coefficients) {
        printPath();
        if (!readLeadingNumberOrError(coefficient)) {
            return;
        }
    }
    if (!finishLastValue()) {
        return;
    }
    equation::solveQuadratic(coefficients[0], coefficients[1], coefficients[2]);
}

// The equations are words, which may share a line. More than blanks after
// the second (an equation typed with blanks, a third answer) refuses it as an
// equation that is not of the form.
// [decision: system-partial-scan]
void solveLinearSystem() {
    console::printLines({{"Inserisci le due equazioni separate da un invio:"}});
    std::string first;
    std::string second;
    if (!readWordOrError(first) || !readWordOrError(second)) {
        return;
    }
    if (!console::finishAnswerLine()) {
        std::cout << messages::text(equation::Reason::notInForm);
        lineEnd(2);
        return;
    }
    // The solution follows an empty line; a message is followed by one.
    const auto solution = equation::linearSystemSolution(first, second);
    if (solution) {
        lineEnd();
        std::cout << "x = ";
        printNumber(solution.value->x);
        lineEnd();
        std::cout << "y = ";
        printNumber(solution.value->y);
        lineEnd();
    } else {
        std::cout << messages::text(solution.reason);
        lineEnd(2);
    }
}

// --- Chemistry -------------------------------------------------------------------

// Molar mass of a formula typed as one word. More than blanks after it on
// its line is part of the answer, which the blank then makes a formula with a
// symbol not in the table.
// [decision: formula-with-blanks]
void computeMolarMass() {
    console::printLines({{"Inserisci la formula chimica: ", 2}});
    printPath();
    std::string formula;
    if (!saidIfRefused(console::readLastWord(formula))) {
        return;
    }
    std::string culprit;
    const auto mass = chemestyR::molarMass(formula, &culprit);
    if (mass) {
        lineEnd();
        std::cout << "La massa molare di " << formula << " e' " << *mass.value;
        lineEnd();
    } else {
        printMessage(messages::text(mass.reason, culprit));
    }
}

// Both symbols are whole lines taken as typed, so nothing is left unread.
void classifyCovalentBond() {
    console::printLines(
        {{"Inserisci l'elemento chimico (la sigla che trovi sulla tavola periodica): ", 2}});
    printPath();
    std::string first;
    if (!readLineOrError(first)) {
        return;
    }
    lineEnd();
    printPath();
    std::string second;
    if (!readLineOrError(second)) {
        return;
    }
    const auto bond = chemestyR::covalentBond(first, second);
    printMessage(bond ? "Il covalente: " + *bond.value : messages::text(bond.reason, ""));
}

// --- File cipher -------------------------------------------------------------------

void printCipherMenu() {
    console::printLines({
        {"", 1},
        {"Attenzione: inserire il nome del file (non deve contenere spazi) con la dovuta "
         "estenzione (.txt ecc..), sia in input che output."},
        {"Es: filename.txt (not file name.txt or file name)", 2},
        {"Seleziona un'azione da eseguire:"},
        {"1. Cifrare un file"},
        {"2. Decifrare un file", 2},
    });
}

// The key answer. A key typed with a blank must not be cut there: the rest
// would reach the command prompt and the history file in clear text. So the
// key's line is always consumed, and when it holds more than blanks and tabs
// the key is the whole answer, blank included, which the cipher refuses as it
// refuses any key that is not all letters. Fails when standard input ended
// before a key was typed, or the key's line was too long for memory (the
// input error is then printed).
// [decision: cipher-key-line]
Read readKey(std::string& key) {
    return saidIfRefused(console::readSecretLastWord(key));
}

// The three answers of either action: the two file names, each read as one
// word (so two names typed on one line are both taken), and the key, whose
// line is consumed whole. Fails at the first answer that could not be read
// (after the input error where it was refused) or met the end of input:
// nothing more is asked.
Read askCipherNames(const char* inputPrompt, const char* outputPrompt, const char* keyPrompt,
                    std::string& input, std::string& output, std::string& key) {
    const char* const prompts[] = {inputPrompt, outputPrompt};
    std::string* const names[] = {&input, &output};
    for (int i = 0; i < 2; ++i) {
        lineEnd();
        std::cout << prompts[i];
        if (const Read read = saidIfRefused(console::readFileName(*names[i])); !read) {
            return read;
        }
    }
    lineEnd();
    std::cout << keyPrompt;
    const Read read = readKey(key);
    if (read) {
        lineEnd();
    }
    return read;
}

// What the cipher's work ended with. A cancel follows the "^C", the
// terminal's echo or, where the work held it quiet, the program's own, so it
// gets a line of its own.
void printCipherOutcome(const cripton::Status& result, bool quietTerminal) {
    if (result) {
        console::printLines({{"File processato correttamente.", 2}});
    } else if (result.reason == cripton::Reason::kCancelled) {
        if (quietTerminal) {
            console::showOnTerminal("^C");
        }
        printMessage(messages::text(result.reason));
    } else {
        std::cout << messages::text(result.reason);
        lineEnd();
    }
}

void runCipherChoice(bool encrypt) {
    std::string inputName;
    std::string output;
    std::string key;
    const Read answered =
        encrypt ? askCipherNames("Inserisci il nome del file di input: ",
                                 "Inserisci il nome del file di output cifrato: ",
                                 "Inserisci la chiave di cifratura: ", inputName, output, key)
                : askCipherNames("Inserisci il nome del file di input cifrato: ",
                                 "Inserisci il nome del file di output decifrato: ",
                                 "Inserisci la chiave di decifratura: ", inputName, output, key);
    if (!answered) {
        return;
    }
    // Opened once, here, and handed to the cipher: the file checked is the
    // file read.
    // [decision: cipher-input-opened-once]
    const outcome::Result<cripton::Input, cripton::Reason> input = cripton::open_input(inputName);
    if (!input) {
        printMessage(messages::text(input.reason));
        return;
    }
    if (encrypt) {
        lineEnd();
    }
    // The work prints nothing until it is done: what came before shows now.
    console::flushOutput();
    if (console::commandCancelled()) {
        return;  // Ctrl-C came before the cipher's own handling: nothing is written
    }
    // At a terminal Ctrl-C cancels the command; elsewhere SIGINT ends the
    // program, as it does by default.
    // [decision: cipher-ctrl-c]
    const cripton::Interrupt interrupt = console::ctrlCCancels()
                                             ? cripton::Interrupt::kCancels
                                             : cripton::Interrupt::kEndsTheProgram;
    const console::QuietWhileWorking quiet;
    printCipherOutcome(
        (encrypt ? cripton::encrypt : cripton::decrypt)(*input.value, output, key, interrupt),
        quiet.quiet());
}

void cipherFile() {
    printCipherMenu();
    printPath();
    std::string choice;
    const Read read = console::readWord(choice);
    if (!read && read.reason == console::Reason::kEnded) {
        return;
    }
    if (controlgeneral::isOneorWord(choice) && (choice == "1" || choice == "2")) {
        // The key read consumes its line: nothing of it is left.
        runCipherChoice(choice == "1");
    } else {
        // A choice too long for memory, its line already dropped, is refused
        // as any other.
        if (read) {
            console::finishAnswerLine();
        }
        lineEnd();
        printMessage("Scelta non valida.");
    }
}

// --- Generators and charts -----------------------------------------------------------

// The progress display of both generators: three dots a quarter of a second
// apart and a last short pause, 800 ms in all.
constexpr int kProgressDots = 3;
constexpr int kProgressDotPauseMs = 250;
constexpr int kProgressEndPauseMs = 50;

// Each dot shows when it is printed, not with the line: the pause after it
// flushes the output.
void showProgress() {
    lineEnd();
    std::cout << "Elaborando";
    for (int dot = 0; dot < kProgressDots; ++dot) {
        console::pause(kProgressDotPauseMs);
        std::cout << ".";
    }
    lineEnd(2);
    console::pause(kProgressEndPauseMs);
}

// The dialogue of "g" and "v": they differ only in the prompt and the
// writer. The characters are written after the progress display, a block at
// a time, so that no length needs memory of its size. Writing stopped by
// Ctrl-C or by a failed write ends the command with nothing more to say.
// [decision: generators-in-blocks]
// Fails when the length could not be read, after its message, or with
// kEnded when Ctrl-C cancelled the command during the progress display:
// nothing is made.
Read readLengthAndShowProgress(const char* prompt, int& length) {
    std::cout << prompt;
    if (const Read read = console::readWholeLineNumber(length); !read) {
        printMessage("Errore: inserisci numero");
        return read;
    }
    showProgress();
    return console::commandCancelled() ? outcome::failed(console::Reason::kEnded)
                                       : outcome::done<console::Reason>();
}

constexpr const char* kGeneratedLabel = "Codice generato: ";

void generateCode() {
    int length = 0;
    if (!readLengthAndShowProgress("Inserisci la lunghezza del codice: ", length)) {
        return;
    }
    if (gencode::writeCode(std::cout, kGeneratedLabel, length, gencode::codeSeedNow())) {
        lineEnd();
    }
}

void generatePassword() {
    int length = 0;
    if (!readLengthAndShowProgress("Inserire la lunghezza della password: ", length)) {
        return;
    }
    const auto written = genpassword::writePassword(std::cout, kGeneratedLabel, length,
                                                    genpassword::systemRandomBytes);
    if (written) {
        lineEnd();
        return;
    }
    if (written.reason == genpassword::Reason::kOutputFailed) {
        return;
    }
    if (written.reason == genpassword::Reason::kRandomSourceFailed) {
        lineEnd();
    }
    console::printLines({{messages::text(written.reason)}});
}

enum class ChartType { kPie, kBar, kNone };

ChartType chartTypeNamed(const std::string& name) {
    if (name == "Torta" || name == "torta") {
        return ChartType::kPie;
    }
    if (name == "Barre" || name == "barre") {
        return ChartType::kBar;
    }
    return ChartType::kNone;
}

// Prints prompt and reads a whole line into text. Fails at the end of input,
// or for a line too long for memory (after the input error): the command
// then stops.
Read askLine(const char* prompt, std::string& text) {
    console::printText(prompt);
    return readLineOrError(text);
}

// The values are ints: a larger number is refused, since converting a double
// beyond their range would be undefined. Written so that a NaN is refused too;
// the bound, 2^31, is exact in double.
// [decision: chart-value-31-bits]
bool fitsChartValue(double number) {
    return number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
}

// Asks for values and labels until a number of -1 or less. A value that
// cannot be read is asked for again. Fails when input ended first, or a
// label could not be read (after the input error): the command then stops
// without a chart. A datum that memory has no room for empties data and sets
// noRoom; the dialogue still reads its data to their end, so that none of
// them reaches the command prompt, and no chart is drawn.
// [decision: chart-no-memory]
Read readChartData(Charts::Data& data, bool& noRoom) {
    std::string storage;
    for (;;) {
        console::printOnNewLine("Inerisci il dato numerico (o '-1' per finire l'inserimento) :");
        double number = 0.0;
        const Read value = console::readWholeLineNumber(number);
        if (!value && value.reason == console::Reason::kEnded) {
            return value;
        }
        if (value && number <= -1.0) {
            return value;
        }
        if (!value || !fitsChartValue(number)) {
            printMessage("Errore riprova");
            continue;
        }
        console::printOnNewLine("Inserisci l'etichetta del dato :");
        std::string_view label;
        if (const Read read = saidIfRefused(console::readLineView(label, storage)); !read) {
            return read;
        }
        if (!noRoom && !Charts::addDatum(data, label, static_cast<int>(number))) {
            noRoom = true;
            data = Charts::Data{};  // its memory back for the reads to come
        }
    }
}

void drawChart() {
    console::printLines({{"Supportati:", 2}, {"Torta"}, {"Barre", 2}});
    std::string typeName;
    if (!askLine("Tipo Grafico (es 'Torta'):", typeName)) {
        return;
    }
    lineEnd();
    const ChartType type = chartTypeNamed(typeName);
    if (type == ChartType::kNone) {
        printMessage("Errore");
        return;
    }
    std::string title;
    std::string xTitle;
    std::string yTitle;
    if (!askLine("Inserisci il titolo del grafico: ", title)) {
        return;
    }
    if (type == ChartType::kBar) {
        lineEnd();
        if (!askLine("Inserisci il titolo dell'asse x:", xTitle)) {
            return;
        }
        lineEnd();
        if (!askLine("Inserisci il titolo dell'asse y:", yTitle)) {
            return;
        }
    }
    Charts::Data data;
    bool noRoom = false;
    if (!readChartData(data, noRoom)) {
        return;
    }
    if (noRoom) {
        printMessage(messages::text(Charts::Reason::kNoMemory));
        return;
    }
    if (data.count == 0) {
        printMessage("Errore: devi inserire almeno un dato");
        return;
    }
    const auto drawn = type == ChartType::kPie
                           ? Charts::writePieChart(std::cout, title, data)
                           : Charts::writeBarChart(std::cout, title, xTitle, yTitle, data);
    if (!drawn && drawn.reason == Charts::Reason::kZeroTotal) {
        console::printLines({{messages::text(drawn.reason)}});
    } else if (!drawn && drawn.reason == Charts::Reason::kNoMemory) {
        printMessage(messages::text(drawn.reason));
    }
}

// The interactive session, from the banner to the farewell; the run's status.
// A session whose output fails still runs every command it is given: its
// files and its history are the user's work. A standard input that could not
// be read (a directory) ended there: that is said before the farewell, and
// the status is 1, as other tools give.
// [decision: failed-output-status-1] [decision: unreadable-input-status-1]
int runSession() {
    startUp();
    std::string line;
    bool firstPrompt = true;
    for (;;) {
        const Read lineRead = promptForCommand(line);
        lineEnd(firstPrompt ? 2 : 1);
        firstPrompt = false;
        if (!lineRead && lineRead.reason == console::Reason::kEnded) {
            break;
        }
        if (lineRead) {
            memoryh::insert_function(line);
        }
        if (line == "x") {
            break;
        }
        if (!lineRead) {
            // A line too long for memory: no command, and nothing of it is
            // kept to record.
            printInvalidCommand(1);
        } else if (line == "helpsite") {
            launch::openSitePage("/feedback");
        } else if (!controlgeneral::isOneorWord(line)) {
            printInvalidCommand(1);
        } else {
            switch (line.empty() ? '\0' : line[0]) {
                case '#': showCommandList(); break;
                case 'h': showHelp(); break;
                case 'i': openSettings(); break;
                case 'k': redrawScreen(); break;
                case '@': viewOrClearHistory(); break;
                case 'a': addValues(); break;
                case 's': subtractValues(); break;
                case 'm': multiplyValues(); break;
                case 'd': divideValues(); break;
                case 'q': averageValues(); break;
                case 'p': raiseToPower(); break;
                case 'r': takeRoot(); break;
                case 'z': showSine(); break;
                case 'u': showCosine(); break;
                case 't': showTangent(); break;
                case 'c': convertBase(); break;
                case 'w': estimateBodyFat(); break;
                case 'e': evaluateExpression(); break;
                case '1': solveLinearEquation(); break;
                case '2': solveQuadraticEquation(); break;
                case '3': solveLinearSystem(); break;
                case 'o': computeMolarMass(); break;
                case '4': classifyCovalentBond(); break;
                case 'n': cipherFile(); break;
                case 'g': generateCode(); break;
                case 'v': generatePassword(); break;
                case '5': drawChart(); break;
                default: printInvalidCommand(1); break;
            }
        }
        console::endCommand();
        lineEnd(2);
    }
    const int inputError = console::inputError();
    if (inputError != 0) {
        std::cout << "Errore: impossibile leggere lo standard input: "
                  << commandline::systemErrorInWords(inputError);
        lineEnd(2);
    }
    leave();
    return inputError != 0 ? 1 : 0;
}

int run(int argc, char** argv) {
    // The console comes first, so that the help text too reaches a UTF-8
    // terminal in its screen form, and a failed write is recorded from the
    // first byte.
    console::start();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto commandLine = commandline::parse(arguments);
    int status = 0;
    if (!commandLine) {
        // A command-line mistake is reported on standard error, with the
        // usage and status 2, as command-line tools do: the one thing
        // besides a failed output that the program writes there.
        // [decision: command-line]
        std::cerr << commandline::mistakeReport(commandLine.reason) << std::flush;
        status = 2;
    } else {
        switch (*commandLine.value) {
            case commandline::Action::kSession: status = runSession(); break;
            case commandline::Action::kHelp:
                console::printInLocaleCharset(commandline::helpText(launch::kSiteAddress));
                break;
            case commandline::Action::kVersion:
                console::printInLocaleCharset(commandline::versionText(launch::kSiteAddress));
                break;
        }
    }
    console::finish();
    const commandline::End end = commandline::endOfRun(status, console::outputError());
    if (!end.report.empty()) {
        std::cerr << end.report << std::flush;
    }
    return end.status;
}

}  // namespace

namespace {

void sayNoMemoryToRun() {
    static const char kMessage[] = "Errore: memoria insufficiente per eseguire Zentrocalc.\n";
    if (write(STDOUT_FILENO, kMessage, sizeof kMessage - 1) < 0) {
        // Nothing more can be said.
    }
}

// Before any static object is made: those that allocate (the history file's
// name) would throw a failed allocation where nothing can catch it, and under
// a limit so tight that the C++ runtime could not even set aside room for
// that exception, the throw itself aborts. A reserve larger than what
// start-up takes is asked for first, with no throw; when it cannot be had,
// the program says so and ends with status 1. The constructor's priority
// runs it before every ordinary static initializer.
constexpr std::size_t kStartReserve = std::size_t{1} << 20;

[[gnu::constructor(101)]] void checkMemoryToStart() {
    void* const reserve = std::malloc(kStartReserve);
    if (reserve == nullptr) {
        sayNoMemoryToRun();
        _exit(1);
    }
    std::free(reserve);
}

}  // namespace

// The one place where an allocation failure that no part of the program
// handles ends up: with too little memory to start (a tiny address-space
// limit, where the console's buffers cannot be had), or to go on, the
// program says so with one write of its own, past the buffers, and ends with
// status 1 instead of aborting.
// [decision: no-memory-to-run]
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        try {
            console::finish();
        } catch (const std::bad_alloc&) {
            // The pending output is lost; the message still goes out.
        }
        sayNoMemoryToRun();
        return 1;
    }
}
