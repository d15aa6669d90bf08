// The command line: the parse of the arguments, the help and version texts
// and the exit status.
#include "commandline.h"

#include <errno.h>

#include "messages.h"
#include "version.h"

namespace commandline {

namespace {

constexpr const char* kUsageLine = "Uso: zentrocalc [-h | --help | --version]";

struct LongOption {
    std::string_view name;
    Action action;
    Reason withArgument;
};

constexpr LongOption kLongOptions[] = {
    {"help", Action::kHelp, Reason::kHelpTakesNoArgument},
    {"version", Action::kVersion, Reason::kVersionTakesNoArgument},
};

outcome::Result<Action, Mistake> refuse(Reason reason, std::string culprit) {
    return outcome::failure<Action>(Mistake{reason, std::move(culprit)});
}

// One long option, the argument without its "--": its name or a start of
// it, then at most "=" and a value, which no option takes. No option's name
// starts with another's or shares its first letter, so a start names at
// most one (an empty one, as in "--=x", names none).
outcome::Result<Action, Mistake> longOption(const std::string& argument) {
    const std::string_view text = std::string_view(argument).substr(2);
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    for (const LongOption& option : kLongOptions) {
        if (!name.empty() && option.name.substr(0, name.size()) == name) {
            if (equals != std::string_view::npos) {
                return refuse(option.withArgument, "");
            }
            return outcome::success<Mistake>(option.action);
        }
    }
    return refuse(Reason::kUnknownLongOption, argument);
}

}  // namespace

outcome::Result<Action, Mistake> parse(const std::vector<std::string>& arguments) {
    const std::string* firstOther = nullptr;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
            return longOption(argument);
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // A cluster of short options: its first letter decides, since
            // the only one, -h, leaves at once.
            if (argument[1] == 'h') {
                return outcome::success<Mistake>(Action::kHelp);
            }
            return refuse(Reason::kUnknownShortOption, std::string(1, argument[1]));
        } else if (firstOther == nullptr) {
            firstOther = &argument;
        }
    }
    if (firstOther != nullptr) {
        return refuse(Reason::kUnexpectedArgument, *firstOther);
    }
    return outcome::success<Mistake>(Action::kSession);
}

std::string mistakeReport(const Mistake& mistake) {
    return "zentrocalc: " + messages::text(mistake) + "\n" + kUsageLine +
           "\nPer l'aiuto: zentrocalc --help\n";
}

std::string helpText(std::string_view site) {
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
           std::string(site) +
           "/feedback\n"
           "Sito del programma: " +
           std::string(site) + "\n";
}

std::string versionText(std::string_view site) {
    return std::string("zentrocalc ") + ZENTROCALC_VERSION +
           "\n"
           "Copyright \xA9 2026 Zentrocalc. Tutti i diritti sono riservati.\n"
           "Il programma si pu\xF2 usare cos\xEC com'\xE8, senza alcuna garanzia; copiarlo,\n"
           "modificarlo o ridistribuirlo richiede il permesso scritto di Zentrocalc.\n"
           "Termini e condizioni: " +
           std::string(site) + "/terms%20and%20conditions.md\n";
}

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

End endOfRun(int status, int outputError) {
    if (outputError == 0 || status > 1) {
        return End{status, ""};
    }
    return End{1, "zentrocalc: impossibile scrivere lo standard output: " +
                      systemErrorInWords(outputError) + "\n"};
}

}  // namespace commandline
