// The two input checks.
#include "controlgeneral.h"

#include "console.h"

namespace controlgeneral {

bool isOneorWord(std::string text) {
    return text.find(' ') == std::string::npos && text.size() <= 1;
}

bool isNumber(int /*value*/) {
    return console::finishNumberLine();
}

}  // namespace controlgeneral
