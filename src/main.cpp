// Zentrocalc: the interactive shell. Start-up, the command loop with its
// dispatch table, and one handler per command. Handlers read their answers
// from standard input and leave the computing to the tool modules.
//
// End of standard input when a command line is due ends the run as "x" does.
// Every dialogue recovers a read of its own that failed before it returns, so
// the command loop only ever meets a stream that is good or at its end.
#include <errno.h>
#include <getopt.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Charts.h"
#include "calculator.h"
#include "chemestyR.h"
#include "console.h"
#include "controlgeneral.h"
#include "cripton.h"
#include "equation.h"
#include "expression.h"
#include "gencode.h"
#include "launch.h"
#include "memory.h"
#include "version.h"

namespace {

using console::lineEnd;
using console::printMessage;
using console::printNumber;
using console::printPath;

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
    lineEnd(leadingLineEnds);
    std::cout << "Funzione non valida.Riprova";
    lineEnd(2);
}

void printBanner(const char* rightsNotice) {
    std::cout << "Zentrocalc";
    lineEnd();
    std::cout << rightsNotice;
    lineEnd(2);
    std::cout << "Premi '#' per la lista di comandi";
    lineEnd(2);
    std::cout << "Premi 'h' per aiuto";
    lineEnd(3);
    std::cout << "Attenzione:1) se inserisci male i comandi il sistema potrebbe non funzionare "
                 "correttamente.";
    lineEnd();
    std::cout << "           2) bisogna inserire esclusivamente il dato (numero,lettera ecc..) "
                 "richieto dal comando,";
    lineEnd();
    std::cout << "              altrimenti potrebbero verificarsi errori anomali o l'avvio di "
                 "funzioni indesiderate (come il doppio avvio di una funzione).";
    lineEnd();
    std::cout << "In questi casi sarai costretto a riavviare il programma o chiuderlo e riaprirlo "
                 "se non e' possibile riavviarlo.";
    lineEnd();
}

// --- Command line ---------------------------------------------------------
// The program is interactive; its only options are the two that every
// command-line tool answers, parsed by the C library's long-option parser so
// that "--", unique abbreviations (--vers) and option order behave as
// everywhere else: the first of --help and --version prints and leaves,
// before start-up, so it runs no shell command and touches no file.

constexpr const char* kUsageLine = "Uso: zentrocalc [-h | --help | --version]";

// The help, ending with where to report problems and the home page.
std::string helpText() {
    return std::string(kUsageLine) +
           "\n"
           "Calcolatrice multifunzione a menu per il terminale.\n"
           "\n"
           "Senza opzioni avvia la sessione interattiva: al prompt \"Cosa vuoi fare?\"\n"
           "si scrive il carattere di un comando e si preme Invio. '#' mostra la\n"
           "lista dei comandi, 'h' l'aiuto, '@' la cronologia, 'x' esce.\n"
           "\n"
           "Opzioni:\n"
           "  -h, --help     mostra questo aiuto ed esce\n"
           "      --version  mostra la versione ed esce\n"
           "\n"
           "La cronologia dei comandi \xE8 nel file function_history.txt della\n"
           "cartella di lavoro. Il manuale completo: man zentrocalc\n"
           "\n"
           "Segnala i problemi su: " +
           launch::kSiteAddress +
           "/feedback\n"
           "Sito del programma: " +
           launch::kSiteAddress + "\n";
}

// The name and version, the copyright line and the licence terms, in the
// words of the COPYRIGHT file.
std::string versionText() {
    return std::string("zentrocalc ") + ZENTROCALC_VERSION +
           "\n"
           "Copyright \xA9 2026 Zentrocalc. Tutti i diritti sono riservati.\n"
           "Il programma si pu\xF2 usare cos\xEC com'\xE8, senza alcuna garanzia; copiarlo,\n"
           "modificarlo o ridistribuirlo richiede il permesso scritto di Zentrocalc.\n"
           "Termini e condizioni: " +
           launch::kSiteAddress + "/terms%20and%20conditions.md\n";
}

enum class CommandLine { kSession, kHelp, kVersion, kMistake };

// The value getopt_long returns for --version, which has no short form.
constexpr int kVersionOption = 1;

// A command-line mistake is reported on standard error, with the usage and
// status 2, as command-line tools do: the one thing besides a failed output
// that the program writes there.
void reportMistake(const std::string& what) {
    std::cerr << "zentrocalc: " << what << "\n"
              << kUsageLine << "\nPer l'aiuto: zentrocalc --help\n"
              << std::flush;
}

// What getopt_long refused: with its own messages off, optopt tells an
// option that takes no argument (its value) from an unknown long option (0)
// and an unknown short one (the letter).
void reportRefusedOption(char** argv) {
    if (optopt == 'h' || optopt == kVersionOption) {
        reportMistake(std::string("l'opzione '") + (optopt == 'h' ? "--help" : "--version") +
                      "' non accetta argomenti");
    } else if (optopt == 0) {
        reportMistake(std::string("opzione non riconosciuta: '") + argv[optind - 1] + "'");
    } else {
        reportMistake(std::string("opzione non valida: '-") + static_cast<char>(optopt) + "'");
    }
}

CommandLine readCommandLine(int argc, char** argv) {
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersionOption},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        switch (getopt_long(argc, argv, "h", kOptions, nullptr)) {
            case -1:
                if (optind < argc) {
                    reportMistake(std::string("argomento non previsto: '") + argv[optind] + "'");
                    return CommandLine::kMistake;
                }
                return CommandLine::kSession;
            case 'h': return CommandLine::kHelp;
            case kVersionOption: return CommandLine::kVersion;
            default: reportRefusedOption(argv); return CommandLine::kMistake;
        }
    }
}

// The reason of a failed write of standard output or read of standard
// input, in words.
std::string systemErrorInWords(int error) {
    switch (error) {
        case ENOSPC: return "spazio esaurito sul dispositivo";
        case EDQUOT: return "quota del disco superata";
        case EFBIG: return "file troppo grande";
        case EPIPE: return "la pipe e' stata chiusa";
        case EIO: return "errore di input/output";
        case EBADF: return "lo standard output e' chiuso";
        case EISDIR: return "\xE8 una cartella";
        default: return "errore di sistema " + std::to_string(error);
    }
}

// A run whose standard output could not be written, all of it or a part,
// says so once on standard error and ends with status 1 (a session that
// could not read its input too); a mistake on the command line keeps its 2.
int exitStatus(int status) {
    const int error = console::outputError();
    if (error == 0 || status > 1) {
        return status;
    }
    std::cerr << "zentrocalc: impossibile scrivere lo standard output: "
              << systemErrorInWords(error) << "\n"
              << std::flush;
    return 1;
}

// The title assignment reaches only the child shell; at a terminal the
// window gets the title through the terminal's own sequence too.
void startUp() {
    launch::runShell(kTitlePromptCommand);
    console::showTitle("Zentrocalc");
    printBanner(kRightsNoticeStartUp);
    lineEnd(2);
}

// Prints the prompt and reads the next command line. False when no line was
// read: standard input has ended, and the run is then over, or the line was
// too long for memory, and was dropped.
bool promptForCommand(std::string& line) {
    std::cout << "Cosa vuoi fare?";
    lineEnd(2);
    printPath();
    console::beginCommandPrompt();
    const bool lineRead = console::readLine(line);
    console::beginCommand();
    return lineRead;
}

// The farewell is printed whatever Ctrl-C did after "x": the command and the
// shell command end first, and a Ctrl-C in the farewell's pause only ends it.
void leave() {
    console::endCommand();
    launch::runShell(kRestorePromptCommand);
    console::endCommand();
    console::beginCommand();
    std::cout << "Ok,sto uscendo...";
    lineEnd(2);
    console::pause(kFarewellPauseMs);
}

// --- Command list, help, settings, screen and history ----------------------

void showCommandList() {
    static const char* const kCommands[] = {
        "esci = x",
        "pulisci ui = k",
        "cronologia = @",
        "aiuto = h",
        "impostazioni = i",
        "addizione = a",
        "sottrazione = s",
        "moltiplicazione = m",
        "divisione = d",
        "seno = z",
        "coseno = u",
        "potenza = p",
        "media = q",
        "espressione = e",
        "tangente = t",
        "radice = r",
        "conversione tra basi = c",
        "generazione di codici = g",
        "calcolo massa grassa e magra = w",
        "generatore password = v",
        "calcolo convalente legami = 4",
        "sistema lineare equazioni = 3",
        "Equazioni 2 grado = 2",
        "Equazioni (ax+by=c) = 1",
        "cripta e encripta un file = n",
        "calcolo massa molecole = o",
    };
    lineEnd();
    std::cout << "Comandi:";
    lineEnd(2);
    for (const char* command : kCommands) {
        std::cout << command;
        lineEnd();
    }
    lineEnd();
}

void showHelp() {
    std::cout << "Per eseguire una comando ti basta seguire i seguenti passaggi:";
    lineEnd();
    std::cout << "1. srivi solo la lettera oppure numero del comando";
    lineEnd();
    std::cout << "2. inserisci i valori rischiesti o segui la procedura.";
    lineEnd(2);
    std::cout << "Se hai problemi visita il nostro sito oppure digita il comando 'helpsite'";
    lineEnd();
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
    std::cout << "Impostazioni";
    lineEnd(3);
    std::cout << "Comandi:";
    lineEnd(2);
    std::cout << "Info=2";
    lineEnd(3);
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
    std::cout << "Vuoi vedere(v) o cancellare(c) la cronologia?";
    lineEnd();
    printPath();
    std::string answer;
    console::readLine(answer);
    if (answer == "v") {
        // A history file may come from anyone (a shared or downloaded
        // folder): at a terminal its control characters are shown, not
        // obeyed, and a UTF-8 terminal gets its characters whole. Pipes and
        // files get every byte. A view stopped by Ctrl-C or by a failed write
        // leaves nothing more to say.
        memoryh::load_history();
        const auto shown = memoryh::printHistory(std::cout, historyViewForm());
        if (!shown && shown.reason == memoryh::Reason::kNoMemory) {
            printMessage("Errore: memoria insufficiente per mostrare la cronologia");
        }
    } else if (answer == "c") {
        memoryh::clear_history();
        console::forgetCommandLines();
        printMessage("Fatto!");
    } else {
        // A longer answer, one with a blank, and any other single character
        // are refused alike; the history is untouched.
        printInvalidCommand(2);
    }
}

// --- Arithmetic, trigonometry, bases, body composition ----------------------

// The words of each calculator failure: a division by zero is named, every
// other refusal is the calculators' input error.
const char* calculatorMessage(calculator::Reason reason) {
    switch (reason) {
        case calculator::Reason::divisionByZero: return "Errore: divisione per zero";
        case calculator::Reason::unusableBase:
        case calculator::Reason::noDigits:
        case calculator::Reason::notADigit:
        case calculator::Reason::digitNotBelowBase:
        case calculator::Reason::beyondThirtyTwoBits:
        case calculator::Reason::notPositive:
        case calculator::Reason::massNotFinite: break;
        case calculator::Reason::tangentUndefined:
            return "Errore: la tangente di questo angolo non \xE8 definita";
        case calculator::Reason::powerTooLarge:
            return "Errore: risultato troppo grande per essere calcolato";
    }
    return "Errore";
}

void printValuePrompt() {
    std::cout << "Valore: ";
}

void printCountPrompt() {
    std::cout << "Inserisci quanti valori vuoi utilizzare: ";
}

// The end of a calculator dialogue whose last value shares its line: more
// than blanks after it refuses the value with the input error.
bool finishLastValue() {
    if (console::finishAnswerLine()) {
        return true;
    }
    console::printInputError();
    return false;
}

// Asks for the values numbered first to count and folds each into total.
// False when one could not be read (the input error is then printed). The
// numbering runs in 64 bits so that the largest count cannot overflow it.
bool foldValues(std::int64_t first, std::int32_t count, std::int64_t& total,
                std::int64_t (*combine)(std::int64_t, std::int32_t)) {
    for (std::int64_t i = first; i <= count; ++i) {
        printValuePrompt();
        std::int32_t value = 0;
        if (!console::readLeadingNumberOrError(value)) {
            return false;
        }
        total = combine(total, value);
    }
    return true;
}

void addValues() {
    printCountPrompt();
    std::int32_t count = 0;
    if (!console::readWholeLineNumberOrError(count)) {
        return;
    }
    std::int64_t sum = 0;
    if (!foldValues(1, count, sum, calculator::add)) {
        return;
    }
    if (count >= 1 && !finishLastValue()) {
        return;
    }
    std::cout << "Risultato: " << sum;
}

void subtractValues() {
    printCountPrompt();
    std::int32_t count = 0;
    if (!console::readLeadingNumberOrError(count)) {
        return;
    }
    // The first value is asked for whatever the count; it may follow the
    // count on the same line.
    printValuePrompt();
    std::int32_t first = 0;
    if (!console::readWholeLineNumberOrError(first)) {
        return;
    }
    std::int64_t difference = first;
    if (!foldValues(2, count, difference, calculator::subtract)) {
        return;
    }
    if (count >= 2 && !finishLastValue()) {
        return;
    }
    std::cout << "Risultato: " << difference;
}

// Asks for two values, each after its prompt, each with the number check.
// False when either could not be read; the input error has then been shown.
template <typename Number>
bool askTwoValues(const char* firstPrompt, Number& a, const char* secondPrompt, Number& b) {
    std::cout << firstPrompt;
    if (!console::readWholeLineNumberOrError(a)) {
        return false;
    }
    std::cout << secondPrompt;
    return console::readWholeLineNumberOrError(b);
}

void multiplyValues() {
    std::cout << "Inserisci i due valori per eseguire la moltiplicazione:";
    lineEnd();
    double a = 0;
    double b = 0;
    if (!askTwoValues("Valore: ", a, "Valore: ", b)) {
        return;
    }
    std::cout << "Risultato: ";
    printNumber(a * b);
}

void divideValues() {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::cout << "Inserisci i due valori per eseguire la divisone (NO valori decimali):";
    lineEnd();
    if (!askTwoValues("Valore: ", a, "Valore: ", b)) {
        return;
    }
    std::cout << "IL risultato lo vuoi normale(1) o con il resto(2)?";
    lineEnd();
    printPath();
    std::int32_t mode = 0;
    if (!console::readWholeLineNumberOrError(mode)) {
        return;
    }
    if (mode <= 1) {
        // Floating division: a divisor of 0 gives an infinity, as it should.
        std::cout << "Risultato: ";
        printNumber(static_cast<double>(a) / b);
        return;
    }
    const auto division = calculator::wholeDivision(a, b);
    if (!division) {
        printMessage(calculatorMessage(division.reason));
        return;
    }
    std::cout << "Risultato: " << division.value->quotient;
    lineEnd();
    std::cout << "Resto: " << division.value->remainder;
    lineEnd();
}

void averageValues() {
    printCountPrompt();
    double count = 0;
    if (!console::readWholeLineNumberOrError(count)) {
        return;
    }
    // A fractional count asks for its whole part of values but still
    // divides by the count as typed.
    calculator::ExactSum sum;
    bool anyValueRead = false;
    for (double k = 1.0; k <= count; k += 1.0) {
        printValuePrompt();
        double value = 0;
        if (!console::readLeadingNumberOrError(value)) {
            return;
        }
        calculator::addToSum(sum, value);
        anyValueRead = true;
    }
    if (anyValueRead && !finishLastValue()) {
        return;
    }
    std::cout << "Risultato: ";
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
        printMessage(calculatorMessage(power.reason));
        return;
    }
    std::cout << "Risultato: ";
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

// The angle is read in double, as typed, so that it reduces exactly; the
// answers taken are those of a single-precision read still: beyond its range
// the number is refused as that read refused it.
bool readAngle(double& degrees) {
    std::cout << "Inserisci valore:";
    if (!console::readWholeLineNumberOrError(degrees)) {
        return false;
    }
    if (std::fabs(degrees) >= kFloatOverflow) {
        console::printInputError();
        return false;
    }
    return true;
}

void showTrigonometric(double (*function)(double)) {
    double degrees = 0;
    if (!readAngle(degrees)) {
        return;
    }
    std::cout << "Risultato: ";
    printNumber(function(degrees));
}

void showSine() {
    showTrigonometric(calculator::sineOfDegrees);
}

void showCosine() {
    showTrigonometric(calculator::cosineOfDegrees);
}

void showTangent() {
    double degrees = 0;
    if (!readAngle(degrees)) {
        return;
    }
    const auto tangent = calculator::tangentOfDegrees(degrees);
    if (!tangent) {
        printMessage(calculatorMessage(tangent.reason));
        return;
    }
    std::cout << "Risultato: ";
    printNumber(*tangent.value);
}

// The two conversions return the text to print after "Il risultato: ", or
// nothing once they have reported an error themselves. The base ends the
// dialogue: its line is finished before anything is converted.
std::optional<std::string> refuseConversion(calculator::Reason reason) {
    printMessage(calculatorMessage(reason));
    return std::nullopt;
}

std::optional<std::string> convertFromDecimal() {
    std::cout << "Inserisci il numero da convertire: ";
    std::int32_t number = 0;
    if (!console::readLeadingNumberOrError(number)) {
        return std::nullopt;
    }
    std::cout << "Inserisci la base di destinazione: ";
    std::int32_t base = 0;
    if (!console::readLeadingNumberOrError(base) || !finishLastValue()) {
        return std::nullopt;
    }
    const auto digits = calculator::toBase(number, base);
    return digits ? digits.value : refuseConversion(digits.reason);
}

std::optional<std::string> convertToDecimal() {
    std::cout << "Inserisci il numero da convertire: ";
    std::string digits;
    if (!console::readWord(digits)) {
        console::printInputError();
        return std::nullopt;
    }
    std::cout << "Inserisci la base di partenza: ";
    std::int32_t base = 0;
    if (!console::readLeadingNumberOrError(base) || !finishLastValue()) {
        return std::nullopt;
    }
    const auto value = calculator::fromBase(digits, base);
    return value ? std::to_string(*value.value) : refuseConversion(value.reason);
}

void convertBase() {
    std::cout << "Scegli un'opzione:";
    lineEnd();
    std::cout << "1. Converti da base 10 a un'altra base";
    lineEnd();
    std::cout << "2. Converti da un'altra base a base 10";
    lineEnd(3);
    printPath();
    std::int32_t choice = 0;
    if (!console::readWholeLineNumberOrError(choice)) {
        return;
    }
    if (choice != 1 && choice != 2) {
        std::cout << "Scelta non valida";
        lineEnd();
        return;
    }
    const std::optional<std::string> result =
        choice == 1 ? convertFromDecimal() : convertToDecimal();
    if (!result) {
        return;
    }
    std::cout << "Il risultato: " << *result;
    lineEnd(2);
}

bool isAsciiLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The sex answer is one letter alone on its word; the age may follow it on
// its line. False, with the input error printed and the line dropped, for
// any other word ("30", "Maschio", "M30"). At the end of input the dialogue
// goes on to the age, whose read then reports it.
bool readSex(char& sex) {
    std::string word;
    if (!console::readWord(word)) {
        if (console::inputEnded()) {
            return true;
        }
        console::printInputError();
        return false;
    }
    if (word.size() != 1 || !isAsciiLetter(word[0])) {
        console::printInputError();
        console::recoverInput();
        return false;
    }
    sex = word[0];
    return true;
}

void estimateBodyFat() {
    std::cout << "Inserire il sesso (M/F): ";
    char sex = 'F';
    if (!readSex(sex)) {
        return;
    }
    std::cout << "Inserire l'eta': ";
    std::int32_t age = 0;
    if (!console::readWholeLineNumberOrError(age)) {
        return;
    }
    std::cout << "Inserire il peso (Kg): ";
    double weight = 0;
    if (!console::readLeadingNumberOrError(weight)) {
        return;
    }
    std::cout << "Inserire l'altezza (cm): ";
    double height = 0;
    if (!console::readLeadingNumberOrError(height) || !finishLastValue()) {
        return;
    }
    const auto masses = calculator::bodyMassesKg(sex, age, weight, height);
    if (!masses) {
        printMessage(calculatorMessage(masses.reason));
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
void evaluateComplexExpression() {
    std::cout << "Inserisci l'espressione: ";
    std::string text;
    if (!console::readWord(text)) {
        // Input ended before any word (or the word could not be held in
        // memory): there is nothing to evaluate.
        console::printInputError();
        return;
    }
    const bool alone = console::finishAnswerLine();
    std::cout << "Risultato: ";
    const std::optional<double> value = alone ? expression::parseExpression(text) : std::nullopt;
    if (value) {
        printNumber(*value);
    } else {
        std::cout << "Errore: espressione non valida";
    }
    lineEnd();
}

bool isSimpleOperator(char op) {
    return op == '+' || op == '-' || op == '*' || op == '/';
}

// Reads number, operator, number of the simple mode. The first number may be
// followed at once by its operator; the second ends as every number answer
// and is the last of its line. False, with the line recovered, when any of
// the three cannot be read or the operator is not one of the four.
bool readSimpleOperation(std::int32_t& a, char& op, std::int32_t& b) {
    if (!console::readLeadingNumber(a, "+-*/") || !console::readChar(op)) {
        console::recoverInput();
        return false;
    }
    if (!isSimpleOperator(op) || !console::readLeadingNumber(b)) {
        console::recoverInput();
        return false;
    }
    return console::finishAnswerLine();
}

// One integer operation, number operator number. Any of the three that
// cannot be read (a letter, an out-of-range number, a decimal, an operator
// other than + - * /, the end of input), or more than blanks after it, ends
// the command with the input error: no result is shown from values that
// were never read.
void evaluateSimpleExpression() {
    std::cout << "Inserisci l'espressione': ";
    std::int32_t a = 0;
    std::int32_t b = 0;
    char op = 0;
    if (!readSimpleOperation(a, op, b)) {
        console::printInputError();
        return;
    }
    std::cout << "Risultato: ";
    const auto result = calculator::simpleOperation(a, op, b);
    if (result) {
        std::cout << *result.value;
    } else {
        std::cout << calculatorMessage(result.reason);
    }
    lineEnd();
}

void evaluateExpression() {
    std::cout << "Voi fare una espressione semplice(a+b)(1) o complessa(2)?";
    lineEnd();
    printPath();
    int mode = 0;
    if (!console::readWholeLineNumberOrError(mode)) {
        return;
    }
    if (mode >= 2) {
        evaluateComplexExpression();
    } else {
        evaluateSimpleExpression();
    }
}

// --- Equations -----------------------------------------------------------------

// The words shown in place of a solution, for each equation tool's reason.
const char* equationMessage(equation::Reason reason) {
    switch (reason) {
        case equation::Reason::notInForm:
            return "Errore: l'equazione non \xE8"
                   " nella forma ax+by=c.";
        case equation::Reason::coefficientTooLarge: return "Errore: coefficiente troppo grande.";
        case equation::Reason::invalidOperator: return "Errore: operatore non valido";
        case equation::Reason::indeterminate:
            return "L'equazione \xE8"
                   " indeterminata.";
        case equation::Reason::impossible: return "L'equazione non ha soluzioni.";
        case equation::Reason::noRealSolution: return "L'equazione non ammette soluzioni reali.";
        case equation::Reason::zeroDeterminant:
            return "Errore: il determinante del sistema lineare \xE8"
                   " uguale a zero.";
        case equation::Reason::beyondRange: break;
    }
    return "Errore: numeri troppo grandi o troppo piccoli per il calcolo.";
}

void solveLinearEquation() {
    std::cout << "Inserisci l'equazione di primo grado in forma generica (ax+by=c): ";
    std::string line;
    if (!console::readLineOrError(line)) {
        return;
    }
    const auto solution = equation::linearEquationSolution(line);
    if (solution) {
        std::cout << "x = ";
        printNumber(solution.value->x);
        std::cout << " y = ";
        printNumber(solution.value->y);
    } else {
        std::cout << equationMessage(solution.reason);
    }
    lineEnd();
}

// A coefficient that cannot be read ends the command at once: its line is
// dropped and nothing is solved.
void solveQuadraticEquation() {
    std::cout << "Inserisci i coefficienti dell'equazione di secondo grado (ax^2 + bx + c = 0): ";
    lineEnd();
    double coefficients[3] = {0, 0, 0};
    for (double& coefficient : coefficients) {
        printPath();
        if (!console::readLeadingNumberOrError(coefficient)) {
            return;
        }
    }
    if (!finishLastValue()) {
        return;
    }
    const auto roots = equation::quadraticRoots(coefficients[0], coefficients[1], coefficients[2]);
    if (!roots) {
        std::cout << equationMessage(roots.reason);
    } else if (!roots.value->x2) {
        std::cout << "L'equazione \xE8 di primo grado: x = ";
        printNumber(roots.value->x1);
    } else {
        std::cout << "Le soluzioni dell'equazione sono x1 = ";
        printNumber(roots.value->x1);
        std::cout << " e x2 = ";
        printNumber(*roots.value->x2);
    }
    lineEnd();
}

// The equations are words, which may share a line. More than blanks after
// the second (an equation typed with blanks, a third answer) refuses it as an
// equation that is not of the form.
void solveLinearSystem() {
    std::cout << "Inserisci le due equazioni separate da un invio:";
    lineEnd();
    std::string first;
    std::string second;
    if (!console::readWordOrError(first) || !console::readWordOrError(second)) {
        return;
    }
    if (!console::finishAnswerLine()) {
        std::cout << equationMessage(equation::Reason::notInForm);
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
        std::cout << equationMessage(solution.reason);
        lineEnd(2);
    }
}

// --- Chemistry -------------------------------------------------------------------

// The words of each chemistry failure; culprit is the part of the formula
// that the molar mass refused.
std::string chemistryMessage(chemestyR::Reason reason, const std::string& culprit) {
    switch (reason) {
        case chemestyR::Reason::unsupportedAtom:
            return "Errore: l'atomo " + culprit + " non e' supportato";
        case chemestyR::Reason::countTooLarge:
            return "Errore: il numero di atomi " + culprit + " e' troppo grande";
        case chemestyR::Reason::firstElementUnknown: return "Elemento non trovato";
        case chemestyR::Reason::secondElementUnknown: break;
    }
    return "Errore: uno o piu' elementi non trovati ";
}

// Molar mass of a formula typed as one word. More than blanks after it on
// its line is part of the answer, which the blank then makes a formula with a
// symbol not in the table.
void computeMolarMass() {
    std::cout << "Inserisci la formula chimica: ";
    lineEnd(2);
    printPath();
    std::string formula;
    if (!console::withInputError(console::readLastWord(formula))) {
        return;
    }
    std::string culprit;
    const auto mass = chemestyR::molarMass(formula, &culprit);
    if (mass) {
        lineEnd();
        std::cout << "La massa molare di " << formula << " e' " << *mass.value;
        lineEnd();
    } else {
        printMessage(chemistryMessage(mass.reason, culprit));
    }
}

// Both symbols are whole lines taken as typed, so nothing is left unread.
void classifyCovalentBond() {
    std::cout << "Inserisci l'elemento chimico (la sigla che trovi sulla tavola periodica): ";
    lineEnd(2);
    printPath();
    std::string first;
    if (!console::readLineOrError(first)) {
        return;
    }
    lineEnd();
    printPath();
    std::string second;
    if (!console::readLineOrError(second)) {
        return;
    }
    const auto bond = chemestyR::covalentBond(first, second);
    printMessage(bond ? "Il covalente: " + *bond.value : chemistryMessage(bond.reason, ""));
}

// --- File cipher -------------------------------------------------------------------

void printCipherMenu() {
    lineEnd();
    std::cout << "Attenzione: inserire il nome del file (non deve contenere spazi) con la dovuta "
                 "estenzione (.txt ecc..), sia in input che output.";
    lineEnd();
    std::cout << "Es: filename.txt (not file name.txt or file name)";
    lineEnd(2);
    std::cout << "Seleziona un'azione da eseguire:";
    lineEnd();
    std::cout << "1. Cifrare un file";
    lineEnd();
    std::cout << "2. Decifrare un file";
    lineEnd(2);
}

// The key answer. A key typed with a blank must not be cut there: the rest
// would reach the command prompt and the history file in clear text. So the
// key's line is always consumed, and when it holds more than blanks and tabs
// the key is the whole answer, blank included, which the cipher refuses as it
// refuses any key that is not all letters. False when standard input ended
// before a key was typed, or the key's line was too long for memory (the
// input error is then printed).
bool readKey(std::string& key) {
    return console::withInputError(console::readSecretLastWord(key));
}

// The three answers of either action: the two file names, each read as one
// word (so two names typed on one line are both taken), and the key, whose
// line is consumed whole. False when standard input ended before all three
// were typed: nothing more is asked.
bool askCipherNames(const char* inputPrompt, const char* outputPrompt, const char* keyPrompt,
                    std::string& input, std::string& output, std::string& key) {
    const char* const prompts[] = {inputPrompt, outputPrompt};
    std::string* const names[] = {&input, &output};
    for (int i = 0; i < 2; ++i) {
        lineEnd();
        std::cout << prompts[i];
        if (!console::readFileName(*names[i])) {
            return false;
        }
    }
    lineEnd();
    std::cout << keyPrompt;
    if (!readKey(key)) {
        return false;
    }
    lineEnd();
    return true;
}

// The message for each reason the cipher gives no output.
const char* cipherMessage(cripton::Reason reason) {
    switch (reason) {
        case cripton::Reason::kMissingInput: return "Errore: il file di input non esiste.";
        case cripton::Reason::kUnreadableInput:
            return "Errore: impossibile leggere il file di input.";
        case cripton::Reason::kBadKey:
            return "Errore: la chiave deve contenere solo caratteri alfabetici.";
        case cripton::Reason::kOutputIsTheInput:
            return "Errore: il file di output \xE8 un altro nome del file di input.";
        case cripton::Reason::kOutputHasOtherNames:
            return "Errore: il file di output ha altri nomi (collegamenti fisici).";
        case cripton::Reason::kCancelled: return "Operazione annullata.";
        case cripton::Reason::kUnwritableOutput: break;
    }
    return "Errore: impossibile scrivere il file di output.";
}

// What the cipher's work ended with. A cancel follows the "^C" that the
// terminal shows, so it gets a line of its own.
void printCipherOutcome(const cripton::Status& result) {
    if (result) {
        std::cout << "File processato correttamente.";
        lineEnd(2);
    } else if (result.reason == cripton::Reason::kCancelled) {
        printMessage(cipherMessage(result.reason));
    } else {
        std::cout << cipherMessage(result.reason);
        lineEnd();
    }
}

void runCipherChoice(bool encrypt) {
    std::string inputName;
    std::string output;
    std::string key;
    const bool answered =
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
    const outcome::Result<cripton::Input, cripton::Reason> input = cripton::open_input(inputName);
    if (!input) {
        printMessage(cipherMessage(input.reason));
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
    const cripton::Interrupt interrupt = console::ctrlCCancels()
                                             ? cripton::Interrupt::kCancels
                                             : cripton::Interrupt::kEndsTheProgram;
    const console::QuietWhileWorking quiet;
    printCipherOutcome(
        (encrypt ? cripton::encrypt : cripton::decrypt)(*input.value, output, key, interrupt));
}

void cipherFile() {
    printCipherMenu();
    printPath();
    std::string choice;
    const bool read = console::readWord(choice);
    if (!read && console::inputEnded()) {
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
bool readLengthAndShowProgress(const char* prompt, int& length) {
    std::cout << prompt;
    if (!console::readWholeLineNumber(length)) {
        printMessage("Errore: inserisci numero");
        return false;
    }
    showProgress();
    // Ctrl-C during the progress display: nothing is made.
    return !console::commandCancelled();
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
    std::cout << "Errore: la sorgente casuale del sistema non \xE8 disponibile";
    lineEnd();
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

// Prints prompt and reads a whole line into text. False at the end of input,
// or for a line too long for memory (with the input error): the command then
// stops.
bool askLine(const char* prompt, std::string& text) {
    console::printText(prompt);
    return console::readLineOrError(text);
}

// The values are ints: a larger number is refused, since converting a double
// beyond their range would be undefined. Written so that a NaN is refused too;
// the bound, 2^31, is exact in double.
bool fitsChartValue(double number) {
    return number < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
}

// The message for a chart that memory has no room for.
constexpr const char* kChartNoMemory = "Errore: memoria insufficiente per il grafico";

// Asks for values and labels until a number of -1 or less. False when input
// ended first: the command then stops without a chart. A datum that memory
// has no room for empties data and sets noRoom; the dialogue still reads its
// data to their end, so that none of them reaches the command prompt, and no
// chart is drawn.
bool readChartData(Charts::Data& data, bool& noRoom) {
    std::string storage;
    for (;;) {
        console::printOnNewLine("Inerisci il dato numerico (o '-1' per finire l'inserimento) :");
        double number = 0.0;
        const bool clean = console::readWholeLineNumber(number);
        if (!clean && console::inputEnded()) {
            return false;
        }
        if (clean && number <= -1.0) {
            return true;
        }
        if (!clean || !fitsChartValue(number)) {
            printMessage("Errore riprova");
            continue;
        }
        console::printOnNewLine("Inserisci l'etichetta del dato :");
        std::string_view label;
        if (!console::readLineViewOrError(label, storage)) {
            return false;
        }
        if (!noRoom && !Charts::addDatum(data, label, static_cast<int>(number))) {
            noRoom = true;
            data = Charts::Data{};  // its memory back for the reads to come
        }
    }
}

void drawChart() {
    std::cout << "Supportati:";
    lineEnd(2);
    std::cout << "Torta";
    lineEnd();
    std::cout << "Barre";
    lineEnd(2);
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
        printMessage(kChartNoMemory);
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
        std::cout << "Errore: il totale dei dati \xE8 0, le percentuali non si possono calcolare";
        lineEnd();
    } else if (!drawn && drawn.reason == Charts::Reason::kNoMemory) {
        printMessage(kChartNoMemory);
    }
}

// The interactive session, from the banner to the farewell; the run's status.
// A session whose output fails still runs every command it is given: its
// files and its history are the user's work. A standard input that could not
// be read (a directory) ended there: that is said before the farewell, and
// the status is 1, as other tools give.
int runSession() {
    startUp();
    std::string line;
    bool firstPrompt = true;
    for (;;) {
        const bool lineRead = promptForCommand(line);
        lineEnd(firstPrompt ? 2 : 1);
        firstPrompt = false;
        if (!lineRead && console::inputEnded()) {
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
                  << systemErrorInWords(inputError);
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
    int status = 0;
    switch (readCommandLine(argc, argv)) {
        case CommandLine::kSession: status = runSession(); break;
        case CommandLine::kHelp: console::printInLocaleCharset(helpText()); break;
        case CommandLine::kVersion: console::printInLocaleCharset(versionText()); break;
        case CommandLine::kMistake: status = 2; break;
    }
    console::finish();
    return exitStatus(status);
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
