// Unit tests of the information pages: which file holds which page, the
// files as the program ships them, and their text for a screen that does not
// take UTF-8.
#include "pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "screenform.h"

namespace {

const std::filesystem::path kPagesSource = std::filesystem::path(ZENTROCALC_SOURCE_DIR) / "pages";

struct PageCase {
    const char* sitePath;
    const char* fileName;
    const char* firstLine;
};

// The site paths that "helpsite" and "i" open, and their own copies.
const std::vector<PageCase> kPageCases = {
    {"/feedback", "feedback.txt", "Zentrocalc - Suggerimenti e segnalazioni"},
    {"/privacy.md", "privacy.txt", "Zentrocalc - Informativa sulla privacy"},
    {"/terms%20and%20conditions.md", "terms-and-conditions.txt",
     "Zentrocalc - Termini e condizioni"},
    {"/programsfile/info", "program-information.txt", "Zentrocalc - Informazioni sul programma"},
};

TEST(Pages, EachSitePageHasItsOwnFile) {
    for (const PageCase& c : kPageCases) {
        const auto name = pages::fileNameFor(c.sitePath);
        ASSERT_TRUE(name) << c.sitePath;
        EXPECT_EQ(*name.value, c.fileName);
        const std::string text = filebytes::readFile(kPagesSource / c.fileName);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << c.fileName;
        // Each page names the address it stands for.
        EXPECT_NE(text.find(std::string("https://zentrocalc.example") + c.sitePath),
                  std::string::npos)
            << c.fileName;
    }
    for (const char* other : {"/", "/feedback/", "/privacy", "", "/../privacy.md"}) {
        const auto name = pages::fileNameFor(other);
        EXPECT_FALSE(name) << other;
        EXPECT_EQ(name.reason, pages::Reason::kNoSuchPage);
    }
}

// The pages are UTF-8 with no character beyond Latin-1, so that a screen in
// another character set gets every letter: the Latin-1 form turned back into
// UTF-8 is the file again. The program finds them in the build tree as it
// finds them installed, and gives them in the screen's character set.
TEST(Pages, TheFilesAreUtf8InLatin1LettersAndComeInTheScreensCharacterSet) {
    for (const PageCase& c : kPageCases) {
        const std::string utf8 = filebytes::readFile(kPagesSource / c.fileName);
        const std::string latin1 = pages::latin1FromUtf8(utf8);
        EXPECT_EQ(std::count(latin1.begin(), latin1.end(), '?'),
                  std::count(utf8.begin(), utf8.end(), '?'))
            << c.fileName;
        std::string back;
        screenform::appendScreenForm(latin1.data(), latin1.size(), back);
        EXPECT_EQ(back, utf8) << c.fileName;
        const auto forUtf8 = pages::textFor(c.sitePath, true);
        ASSERT_TRUE(forUtf8) << pages::folder();
        EXPECT_EQ(*forUtf8.value, utf8);
        const auto forOthers = pages::textFor(c.sitePath, false);
        ASSERT_TRUE(forOthers);
        EXPECT_EQ(*forOthers.value, latin1);
    }
    EXPECT_EQ(pages::textFor("/altro", true).reason, pages::Reason::kNoSuchPage);
}

TEST(Pages, Latin1FromUtf8KeepsWhatLatin1Has) {
    struct Case {
        std::string utf8;
        std::string latin1;
    };
    const std::vector<Case> cases = {
        {"Perch\xC3\xA9 \xC3\xA8", "Perch\xE9 \xE8"},
        {"\xC2\xA9 2026", "\xA9 2026"},
        {"\xC3\xBF", "\xFF"},
        {"\xC4\x80", "?"},        // beyond Latin-1
        {"\xE6\x97\xA5!", "?!"},  // a wide character
        {"\xE8x", "?x"},          // a lone Latin-1 byte is no UTF-8
        {"\xC3", "?"},            // cut short
        {"\xC0\xAF", "??"},       // overlong
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pages::latin1FromUtf8(c.utf8), c.latin1) << c.utf8;
    }
}

}  // namespace
