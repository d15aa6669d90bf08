// Child processes: the fixed shell commands the program runs through the
// system shell, the platform's opener started without a shell, and the
// maker's site pages that they open. No command string holds user input.
// [decision: shell-quiet-stderr] [decision: stop-held-for-shell] [decision: web-pages-opener]
#pragma once

#include <string>

#include "outcome.h"

namespace launch {

// Why a child process did not do its work.
enum class Reason {
    kNotOnPath,    // the opener is not on the search path
    kCannotStart,  // no process could be made (fork, or the shell, failed)
    kFailed,       // the command ran and did not exit with status 0
};

// The maker's web site; fixed page paths are appended to it.
constexpr const char* kSiteAddress = "https://zentrocalc.example";

// Runs command through the system shell (system). Output is shown and the
// terminal given its own settings first;
// what the command writes to the error channel is dropped, since the program
// never writes there; stop signals are held until the command is over
// (termmodes::StopSignalsHeld). Done when the command exited with status 0;
// kCannotStart or kFailed otherwise, which only the site pages look at.
outcome::Status<Reason> runShell(const std::string& command);

// Starts the program name, found on the search path, with the one argument
// address, detached from the terminal: in a session of its own with its
// standard streams on /dev/null, so that no browser it starts can take the
// terminal over. Done when it ended with status 0 within three seconds, or
// still runs then or when Ctrl-C cancelled the command meanwhile (it is then
// left to run). Failure: kNotOnPath, kCannotStart, or kFailed.
outcome::Status<Reason> startOpener(const char* name, const std::string& address);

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
