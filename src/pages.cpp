// The information pages: which file holds which page, where the files are,
// and their text in the screen's character set.
#include "pages.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "utf8.h"

namespace pages {

namespace {

// sitePath is matched byte for byte, so the %20 in the table is compared undecoded; fileName is
// relative to folder().
struct Page {
    const char* sitePath;
    const char* fileName;
};

// The site paths of "helpsite" and "i", and the files that stand for them.
constexpr Page kPages[] = {
    {"/feedback", "feedback.txt"},
    {"/privacy.md", "privacy.txt"},
    {"/terms%20and%20conditions.md", "terms-and-conditions.txt"},
    {"/programsfile/info", "program-information.txt"},
};

// The folder of the running program, "" when the system does not say.
std::string programFolder() {
    char link[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", link, sizeof link - 1);
    if (size <= 0) {
        return "";
    }
    // readlink adds no terminating null, so the string is built from the count it returned.
    const std::string program(link, static_cast<std::size_t>(size));
    const std::size_t slash = program.rfind('/');
    // "/usr/bin/zentrocalc" gives "/usr/bin"; a program directly under the root gives "", the same
    // as a failed lookup.
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

outcome::Result<std::string, Reason> fileNameFor(std::string_view sitePath) {
    for (const Page& page : kPages) {
        if (sitePath == page.sitePath) {
            return outcome::success<Reason>(std::string(page.fileName));
        }
    }
    return outcome::failure<std::string>(Reason::kNoSuchPage);
}

std::string folder() {
    const std::string program = programFolder();
    const std::string installed = program + "/../share/zentrocalc/pages";
    const std::string inBuildTree = program + "/share/zentrocalc/pages";
    return !isFolder(installed) && isFolder(inBuildTree) ? inBuildTree : installed;
}

outcome::Result<std::string, Reason> textFor(std::string_view sitePath, bool utf8Screen) {
    const outcome::Result<std::string, Reason> name = fileNameFor(sitePath);
    if (!name) {
        // The lookup's own failure is passed on, so an unknown path never touches the file system.
        return name;
    }
    std::ifstream file(folder() + "/" + *name.value, std::ios::binary);
    if (!file.is_open()) {
        return outcome::failure<std::string>(Reason::kUnreadable);
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file counts as unreadable, so a successful result has text in it.
    if (file.bad() || text.empty()) {
        return outcome::failure<std::string>(Reason::kUnreadable);
    }
    return outcome::success<Reason>(utf8Screen ? std::move(text) : latin1FromUtf8(text));
}

// Each turn appends one character and consumes at least one byte, so the result is never longer
// than the input and the loop ends on malformed text too.
std::string latin1FromUtf8(std::string_view text) {
    std::string latin1;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = utf8::sequenceLength(lead);
        // The length is checked against what is left before any further byte is read; a sequence
        // cut off by the end of the text is not whole.
        bool whole = length > 0 && at + static_cast<std::size_t>(length) <= text.size();
        for (int i = 1; whole && i < length; ++i) {
            whole = utf8::continues(
                lead, i, static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]));
        }
        if (!whole) {
            latin1 += '?';
            ++at;
            continue;
        }
        // The mask drops the lead's length bits: for length 2 it is 0x1F. C3 A8 gives 3, then 3 *
        // 64 + 0x28 = 232, the Latin-1 byte E8.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            value = (value << 6) |
                    (static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]) & 0x3F);
        }
        latin1 += value <= 0xFF ? static_cast<char>(value) : '?';
        at += static_cast<std::size_t>(length);
    }
    return latin1;
}

}  // namespace pages
