// Child processes: the fixed shell commands the program runs through the
// system shell, the platform's opener started without a shell, and the
// maker's site pages that they open. No command string holds user input.
#pragma once

#include <string>

namespace launch {

// The maker's web site; fixed page paths are appended to it.
constexpr const char* kSiteAddress = "https://zentrocalc.example";

// Runs command through the system shell (system) and returns what system
// returns. Output is shown and the terminal given its own settings first;
// what the command writes to the error channel is dropped, since the program
// never writes there; stop signals are held until the command is over
// (termmodes::StopSignalsHeld).
int runShell(const std::string& command);

// True when a status of runShell says the command ran and exited with 0.
bool succeeded(int shellStatus);

// Starts the program name, found on the search path, with the one argument
// address, detached from the terminal: in a session of its own with its
// standard streams on /dev/null, so that no browser it starts can take the
// terminal over. True when it ended with status 0 within three seconds, or
// still runs then or when Ctrl-C cancelled the command meanwhile (it is then
// left to run); false when it is not on the path, cannot start or failed.
bool startOpener(const char* name, const std::string& address);

// Opens the site page at path (appended to kSiteAddress) with `open`, as
// always. At a terminal, where that did not work (Linux has no `open` of its
// own), the platform's opener (xdg-open) is tried, and when none opened the
// page its address is shown, so that the user can, and after it the page's
// own text (pages.h) through the user's pager: $PAGER split at blanks into a
// program and its arguments (no shell), else `less`, else printed. The pager
// is started without a shell, reads the page from a pipe and the keys from
// the terminal.
void openSitePage(const std::string& path);

}  // namespace launch
