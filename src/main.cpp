// Zentrocalc: the interactive shell. Start-up, the command loop with its
// dispatch table, and one handler per command. Handlers read their answers
// from standard input and leave the computing to the tool modules.
//
// End of standard input when a command line is due ends the run as "x" does;
// a stream that a command left failed is recovered before the next line.
#include <cstdlib>
#include <iostream>
#include <string>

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

// The three answers of either action, each read as one word. False when
// standard input ended before all three were typed: nothing more is asked.
bool askCipherNames(const char* inputPrompt, const char* outputPrompt, const char* keyPrompt,
                    std::string& input, std::string& output, std::string& key) {
    const char* const prompts[] = {inputPrompt, outputPrompt, keyPrompt};
    std::string* const answers[] = {&input, &output, &key};
    for (int i = 0; i < 3; ++i) {
        lineEnd();
        std::cout << prompts[i];
        if (!controlgeneral::readWord(*answers[i])) {
            return false;
        }
    }
    lineEnd();
    return true;
}

void runCipherChoice(bool encrypt) {
    std::string input;
    std::string output;
    std::string key;
    const bool answered =
        encrypt ? askCipherNames("Inserisci il nome del file di input: ",
                                 "Inserisci il nome del file di output cifrato: ",
                                 "Inserisci la chiave di cifratura: ", input, output, key)
                : askCipherNames("Inserisci il nome del file di input cifrato: ",
                                 "Inserisci il nome del file di output decifrato: ",
                                 "Inserisci la chiave di decifratura: ", input, output, key);
    if (!answered) {
        return;
    }
    if (!cripton::input_opens(input)) {
        lineEnd();
        std::cout << "Errore: il file di input non esiste.";
        lineEnd();
        return;
    }
    if (encrypt) {
        lineEnd();
        cripton::encrypt_file(input, output, key);
    } else {
        cripton::decrypt_file(input, output, key);
    }
}

void cipherFile() {
    printCipherMenu();
    printPath();
    std::string choice;
    if (!controlgeneral::readWord(choice)) {
        return;
    }
    if (controlgeneral::isOneorWord(choice) && (choice == "1" || choice == "2")) {
        runCipherChoice(choice == "1");
    } else {
        lineEnd(2);
        std::cout << "Scelta non valida.";
        lineEnd();
    }
    controlgeneral::discardOne();
}

// --- Generators and charts -----------------------------------------------------------

void generateCode() {
    printInvalidCommand(1);
}

void generatePassword() {
    printInvalidCommand(1);
}

void drawChart() {
    printInvalidCommand(1);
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
