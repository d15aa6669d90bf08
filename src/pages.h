// The maker's four information pages as the program's own documents, for a
// terminal where no browser opens them: the feedback page, the privacy
// policy, the terms and conditions and the program information. They are
// UTF-8 text files installed with the program (share/zentrocalc/pages); the
// screen gets them in its character set.
#pragma once

#include <string>
#include <string_view>

#include "outcome.h"

namespace pages {

enum class Reason {
    kNone,
    kNoSuchPage,  // the site path names none of the four pages
    kUnreadable,  // the page's file is missing or cannot be read
};

// The file name of the page at a site path ("/privacy.md" gives
// "privacy.txt"); kNoSuchPage for any other path.
outcome::Result<std::string, Reason> fileNameFor(std::string_view sitePath);

// Where the pages are: share/zentrocalc/pages in the program's prefix (the
// parent of its folder: /usr/bin/zentrocalc reads /usr/share/zentrocalc/pages),
// or, in a build tree, share/zentrocalc/pages inside the program's folder.
// The first of the two that exists; the first when neither does.
std::string folder();

// The page at a site path as the screen takes it: the file's UTF-8 as it is
// for a UTF-8 screen, Latin-1 for any other.
outcome::Result<std::string, Reason> textFor(std::string_view sitePath, bool utf8Screen);

// The Latin-1 form of UTF-8 text: each character up to U+00FF as its byte,
// any other character (and any byte that starts none) as "?".
std::string latin1FromUtf8(std::string_view text);

}  // namespace pages
