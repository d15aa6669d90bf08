// The pauses of the program as installed: each sleeps its whole length. At a
// terminal the keys typed meanwhile wait for the editor, and Ctrl-C ends the
// pause (ctrlc::pause).
#include "console.h"
#include "ctrlc.h"
#include "terminal.h"

namespace console {

void pause(int milliseconds) {
    ctrlc::pause(milliseconds, terminal::editsLines());
}

}  // namespace console
