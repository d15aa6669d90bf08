// Zentrocalc: the interactive shell. Start-up, the command loop with its
// dispatch table, and one handler per command. Handlers read their answers
// from standard input and leave the computing to the tool modules.
//
// End of standard input when a command line is due ends the run as "x" does;
// a stream that a command left failed is recovered before the next line.
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Charts.h"
#include "calculator.h"
#include "chemestyR.h"
#include "controlgeneral.h"
#include "cripton.h"
#include "equation.h"
#include "expression.h"
#include "gencode.h"
#include "memory.h"

namespace {

using controlgeneral::lineEnd;
using controlgeneral::printPath;

// The maker's web site; fixed page paths are appended to it.
constexpr const char* kSiteAddress = "https://zentrocalc.example";

// The shell prompt carries the program's title while it runs and is put back
// to the usual Debian prompt when it ends.
constexpr const char* kTitlePromptCommand = R"(PS1="\[\e]0;Zentrocalc\a\]${PS1}")";
constexpr const char* kRestorePromptCommand =
    R"cmd(PS1='\[\e]0;\u@\h: \w\a\]${debian_chroot:+($debian_chroot)}\u@\h:\w\$ ')cmd";

constexpr const char* kRightsNoticeStartUp = "Tutti i diritti sono riservati a Zentrocalc TM";
constexpr const char* kRightsNoticeRedraw = "Tutti i diritti sono riservati a Zentrocalc\xA9";

// The result of a shell command is never examined: the program must work the
// same where the shell, the terminal or the web opener does nothing.
void runShell(const std::string& command) {
    std::cout << std::flush;
    int ignored = std::system(command.c_str());
    (void)ignored;
}

void openSitePage(const std::string& path) {
    runShell(std::string("open ") + kSiteAddress + path);
}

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

void startUp() {
    runShell(kTitlePromptCommand);
    printBanner(kRightsNoticeStartUp);
    lineEnd(2);
}

// Prints the prompt and reads the next command line. False when standard
// input has ended: the run is then over.
bool promptForCommand(std::string& line) {
    std::cout << "Cosa vuoi fare?";
    lineEnd(2);
    printPath();
    if (std::cin.fail() && !std::cin.eof()) {
        controlgeneral::recoverInput();
    }
    return controlgeneral::readLine(line);
}

void leave() {
    runShell(kRestorePromptCommand);
    std::cout << "Ok,sto uscendo...";
    lineEnd(2);
    controlgeneral::pause(750);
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
    int page = 0;
    if (!controlgeneral::readCheckedNumber(page)) {
        printInvalidCommand(2);
        return;
    }
    switch (page) {
        case 1: openSitePage("/privacy.md"); break;
        case 2: openSitePage("/terms%20and%20conditions.md"); break;
        case 3: openSitePage("/programsfile/info"); break;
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
    int entry = 0;
    if (!controlgeneral::readCheckedNumber(entry)) {
        printInvalidCommand(1);
        return;
    }
    if (entry == 2) {
        showInformationPages();
    }
}

void redrawScreen() {
    runShell("clear");
    printBanner(kRightsNoticeRedraw);
}

void viewOrClearHistory() {
    std::cout << "Vuoi vedere(v) o cancellare(c) la cronologia?";
    lineEnd();
    printPath();
    std::string answer;
    controlgeneral::readLine(answer);
    if (answer == "v") {
        memoryh::load_history();
        memoryh::print_history();
    } else if (answer == "c") {
        memoryh::clear_history();
        lineEnd();
        std::cout << "Fatto!";
        lineEnd();
    } else {
        // A longer answer, one with a blank, and any other single character
        // are refused alike; the history is untouched.
        printInvalidCommand(2);
    }
}

// --- Arithmetic, trigonometry, bases, body composition ----------------------

void addValues() {
    printInvalidCommand(1);
}

void subtractValues() {
    printInvalidCommand(1);
}

void multiplyValues() {
    printInvalidCommand(1);
}

void divideValues() {
    printInvalidCommand(1);
}

void averageValues() {
    printInvalidCommand(1);
}

void raiseToPower() {
    printInvalidCommand(1);
}

void takeRoot() {
    printInvalidCommand(1);
}

void showSine() {
    printInvalidCommand(1);
}

void showCosine() {
    printInvalidCommand(1);
}

void showTangent() {
    printInvalidCommand(1);
}

void convertBase() {
    printInvalidCommand(1);
}

void estimateBodyFat() {
    printInvalidCommand(1);
}

// --- Expressions -------------------------------------------------------------

void evaluateExpression() {
    printInvalidCommand(1);
}

// --- Equations -----------------------------------------------------------------

void solveLinearEquation() {
    printInvalidCommand(1);
}

void solveQuadraticEquation() {
    printInvalidCommand(1);
}

void solveLinearSystem() {
    printInvalidCommand(1);
}

// --- Chemistry -------------------------------------------------------------------

void computeMolarMass() {
    printInvalidCommand(1);
}

void classifyCovalentBond() {
    printInvalidCommand(1);
}

// --- File cipher -------------------------------------------------------------------

void cipherFile() {
    printInvalidCommand(1);
}

// --- Generators and charts -----------------------------------------------------------

// The progress display of both generators: 800 ms in all. Each dot is
// flushed so that it shows when it is printed, not with the line.
void showProgress() {
    lineEnd();
    std::cout << "Elaborando" << std::flush;
    for (int dot = 0; dot < 3; ++dot) {
        controlgeneral::pause(250);
        std::cout << "." << std::flush;
    }
    lineEnd(2);
    controlgeneral::pause(50);
}

// The dialogue of "g" and "v": they differ only in the prompt and the
// generator. The string is made after the progress display; a length that cannot be
// allocated, or a random source that cannot be read, ends the command with a message.
void runGenerator(const char* prompt, std::string (*generate)(int)) {
    std::cout << prompt;
    int length = 0;
    if (!controlgeneral::readCheckedNumber(length)) {
        lineEnd();
        std::cout << "Errore: inserisci numero";
        lineEnd();
        return;
    }
    showProgress();
    std::string result;
    const char* failure = nullptr;
    try {
        result = generate(length);
    } catch (const std::bad_alloc&) {
        failure = "Errore: memoria insufficiente per questa lunghezza";
    } catch (const std::length_error&) {
        failure = "Errore: memoria insufficiente per questa lunghezza";
    } catch (const std::exception&) {
        failure = "Errore: la sorgente casuale del sistema non \xE8 disponibile";
    }
    if (failure != nullptr) {
        std::cout << failure;
        lineEnd();
        return;
    }
    std::cout << "Codice generato: " << result;
    lineEnd();
}

void generateCode() {
    runGenerator("Inserisci la lunghezza del codice: ", gencode::generator);
}

void generatePassword() {
    runGenerator("Inserire la lunghezza della password: ", genpassword::generator2);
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

// Prints prompt and reads a whole line into text. False at the end of input:
// the command then stops.
bool askLine(const char* prompt, std::string& text) {
    std::cout << prompt;
    return controlgeneral::readLine(text);
}

// The values are ints: a larger number is refused, since converting a double
// beyond their range would be undefined. Written so that a NaN is refused too.
bool fitsChartValue(double number) {
    return number < 2147483648.0;
}

// Asks for values and labels until a number of -1 or less. False when input
// ended first: the command then stops without a chart.
bool readChartData(std::vector<std::string>& labels, std::vector<int>& values) {
    for (;;) {
        lineEnd();
        std::cout << "Inerisci il dato numerico (o '-1' per finire l'inserimento) :";
        double number = 0.0;
        const bool clean = controlgeneral::readCheckedNumber(number);
        if (!clean && controlgeneral::inputEnded()) {
            return false;
        }
        if (clean && number <= -1.0) {
            return true;
        }
        if (!clean || !fitsChartValue(number)) {
            lineEnd();
            std::cout << "Errore riprova";
            lineEnd();
            continue;
        }
        values.push_back(static_cast<int>(number));
        std::string label;
        lineEnd();
        if (!askLine("Inserisci l'etichetta del dato :", label)) {
            return false;
        }
        labels.push_back(label);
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
        lineEnd();
        std::cout << "Errore";
        lineEnd();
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
    std::vector<std::string> labels;
    std::vector<int> values;
    if (!readChartData(labels, values)) {
        return;
    }
    if (values.empty()) {
        lineEnd();
        std::cout << "Errore: devi inserire almeno un dato";
        lineEnd();
        return;
    }
    if (type == ChartType::kPie) {
        Charts::drawPieChart(title, labels, values);
    } else {
        Charts::drawBarChart(title, xTitle, yTitle, labels, values);
    }
}

}  // namespace

int main() {
    startUp();
    std::string line;
    bool firstPrompt = true;
    for (;;) {
        const bool lineRead = promptForCommand(line);
        lineEnd(firstPrompt ? 2 : 1);
        firstPrompt = false;
        if (!lineRead) {
            break;
        }
        memoryh::insert_function(line);
        if (line == "x") {
            break;
        }
        if (line == "helpsite") {
            openSitePage("/feedback");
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
        lineEnd(2);
    }
    leave();
    return 0;
}
