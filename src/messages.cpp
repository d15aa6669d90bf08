// The Italian messages of the tools' reasons. Accented letters are Latin-1
// bytes, written as escapes. Every function switches over all of its
// reasons, so that a reason added to a module without words here is a
// compiler warning, which the developers' build makes an error.
#include "messages.h"

namespace messages {

// Reasons that leave the switch by break get the return after it, and the functions below keep the
// same shape. That last return also keeps a value outside the enumeration from running off the end
// of a function that must return a string.
std::string text(calculator::Reason reason) {
    switch (reason) {
        case calculator::Reason::divisionByZero: return "Errore: divisione per zero";
        // These are listed by name though they share one text: a default label would cover a new
        // enumerator too, and the compiler would no longer report it as unhandled.
        case calculator::Reason::unusableBase:
        case calculator::Reason::noDigits:
        case calculator::Reason::notADigit:
        case calculator::Reason::digitNotBelowBase:
        case calculator::Reason::beyondThirtyTwoBits:
        case calculator::Reason::notPositive:
        case calculator::Reason::massNotFinite:
        case calculator::Reason::notADecimal: break;
        case calculator::Reason::tangentUndefined:
            // The space after \xE8 ends the escape. A hexadecimal escape takes every hexadecimal
            // digit that follows, so with "definita" right behind it the escape would read as
            // \xE8def, too large for a char.
            return "Errore: la tangente di questo angolo non \xE8 definita";
        case calculator::Reason::powerTooLarge:
            return "Errore: risultato troppo grande per essere calcolato";
    }
    return kInputError;
}

std::string text(expression::Reason reason) {
    switch (reason) {
        case expression::Reason::kMalformed: break;
    }
    return "Errore: espressione non valida";
}

std::string text(equation::Reason reason) {
    switch (reason) {
        case equation::Reason::notInForm:
            return "Errore: l'equazione non \xE8 nella forma ax+by=c.";
        case equation::Reason::coefficientTooLarge: return "Errore: coefficiente troppo grande.";
        case equation::Reason::invalidOperator: return "Errore: operatore non valido";
        // This reason and the next two describe what the equation turned out to be, and their
        // texts are full sentences without the "Errore:" that opens the others.
        case equation::Reason::indeterminate: return "L'equazione \xE8 indeterminata.";
        case equation::Reason::impossible: return "L'equazione non ha soluzioni.";
        case equation::Reason::noRealSolution: return "L'equazione non ammette soluzioni reali.";
        case equation::Reason::zeroDeterminant:
            return "Errore: il determinante del sistema lineare \xE8 uguale a zero.";
        case equation::Reason::beyondRange: break;
    }
    return "Errore: numeri troppo grandi o troppo piccoli per il calcolo.";
}

// culprit is read for the first two reasons only; for the element lookups its content makes no
// difference. With unsupportedAtom and "Xx" the result is "Errore: l'atomo Xx non e' supportato".
// These texts write the accent as an apostrophe, so they are plain ASCII as long as culprit is.
std::string text(chemestyR::Reason reason, const std::string& culprit) {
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

std::string text(cripton::Reason reason) {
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

std::string text(genpassword::Reason reason) {
    switch (reason) {
        case genpassword::Reason::kOutputFailed: return "";
        case genpassword::Reason::kRandomSourceUnavailable:
        case genpassword::Reason::kRandomSourceFailed: break;
    }
    return "Errore: la sorgente casuale del sistema non \xE8 disponibile";
}

std::string text(Charts::Reason reason) {
    switch (reason) {
        case Charts::Reason::kOutputFailed: return "";
        case Charts::Reason::kNoMemory: return "Errore: memoria insufficiente per il grafico";
        case Charts::Reason::kZeroTotal: break;
    }
    // The space before the 0 is needed: \xE80 would be read as one escape of three digits.
    return "Errore: il totale dei dati \xE8 0, le percentuali non si possono calcolare";
}

std::string text(memoryh::Reason reason) {
    switch (reason) {
        case memoryh::Reason::kOutputFailed: return "";
        case memoryh::Reason::kNoMemory: break;
    }
    return "Errore: memoria insufficiente per mostrare la cronologia";
}

// The only reason has no words, yet the switch stays so that another one added to gencode is
// reported here instead of silently getting the empty text.
std::string text(gencode::Reason reason) {
    switch (reason) {
        case gencode::Reason::kOutputFailed: break;
    }
    return "";
}

std::string text(console::Reason reason) {
    switch (reason) {
        case console::Reason::kEnded: return "";
        case console::Reason::kRefused: break;
    }
    return kInputError;
}

// Unlike the failures above, these texts begin in lower case and carry no "Errore:".
std::string text(const commandline::Mistake& mistake) {
    switch (mistake.reason) {
        case commandline::Reason::kUnknownLongOption:
            return "opzione non riconosciuta: '" + mistake.culprit + "'";
        case commandline::Reason::kUnknownShortOption:
            // The dash is added here, so culprit must come without it: "x" shows as '-x'. The long
            // option above is quoted as it comes, so its dashes must already be in culprit.
            return "opzione non valida: '-" + mistake.culprit + "'";
        case commandline::Reason::kHelpTakesNoArgument:
            return "l'opzione '--help' non accetta argomenti";
        case commandline::Reason::kVersionTakesNoArgument:
            return "l'opzione '--version' non accetta argomenti";
        case commandline::Reason::kUnexpectedArgument: break;
    }
    return "argomento non previsto: '" + mistake.culprit + "'";
}

}  // namespace messages
