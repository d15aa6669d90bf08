// The pauses of the test and fuzzing builds: each only shows the output, so
// that a whole-program run takes milliseconds. Linked instead of
// pause_real.cpp; the program as installed never contains it.
#include <iostream>

#include "console.h"

namespace console {

void pause(int) {
    std::cout.flush();
}

}  // namespace console
