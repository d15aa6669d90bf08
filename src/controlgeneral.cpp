// The two input checks.
#include "controlgeneral.h"

#include <iostream>
#include <limits>

namespace controlgeneral {

namespace {

void dropRestOfLine() {
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// Clears the failed state and drops the rest of the line. Once the input has
// ended nothing is left to drop, and asking for the rest of the line would
// wait for a new one at a terminal, where Ctrl-D ends the input only for the
// read that met it: the end stays reported instead.
void recoverFailedRead() {
    if (std::cin.eof()) {
        std::cin.clear(std::ios::eofbit);
        return;
    }
    std::cin.clear();
    // Reaching the end here sets the end-of-file flag again, which is what
    // tells the caller that nothing more will come.
    dropRestOfLine();
}

}  // namespace

bool isOneorWord(std::string text) {
    return text.find(' ') == std::string::npos && text.size() <= 1;
}

bool isNumber(int /*value*/) {
    if (std::cin.fail()) {
        recoverFailedRead();
        return false;
    }
    if (std::cin.eof()) {
        return true;  // the number ended the input: nothing follows it
    }
    // The number read stopped at the character after the number, so this
    // looks at what is already there and never waits for the user.
    const bool nothingFollows = std::cin.peek() == '\n';
    dropRestOfLine();
    return nothingFollows;
}

}  // namespace controlgeneral
