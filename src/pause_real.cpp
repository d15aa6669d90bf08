// The pauses of the program as installed: each sleeps its whole length. At a
// terminal the keys typed meanwhile wait for the editor, and Ctrl-C ends the
// pause (terminal::pause).
#include "console.h"
#include "terminal.h"

namespace console {

void pause(int milliseconds) {
    terminal::pause(milliseconds);
}

}  // namespace console
