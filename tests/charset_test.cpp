// Unit tests of the locale's character set: the set a locale's name or the C
// library's codeset gives, and the program's Latin-1 texts written in each.
#include "charset.h"

#include <gtest/gtest.h>

namespace {

using charset::Charset;

// Letter case, hyphens and underscores in the set's name do not count, so "UTF-8", "utf8" and
// "Utf_8" are one set. The match covers the whole name, so "UTF-8x" falls back to ASCII, as does a
// point that comes only after the at sign.
TEST(LocaleCharset, TheNameGivesTheSetAfterItsPointAndBeforeAnyAt) {
    struct Case {
        const char* name;
        Charset expected;
    };
    const Case cases[] = {
        {"it_IT.UTF-8", Charset::kUtf8},
        {"C.utf8", Charset::kUtf8},
        {"en_US.Utf_8@euro", Charset::kUtf8},
        {"it_IT.ISO-8859-1", Charset::kLatin1},
        {"de_DE.iso885915@euro", Charset::kLatin1},
        {"it_IT", Charset::kAscii},
        {"C", Charset::kAscii},
        {"POSIX", Charset::kAscii},
        {"", Charset::kAscii},
        {"ru_RU.KOI8-R", Charset::kAscii},
        {"it_IT.", Charset::kAscii},
        {"it_IT@euro.UTF-8", Charset::kAscii},
        {"ja_JP.UTF-8x", Charset::kAscii},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(charset::ofLocaleName(c.name), c.expected) << c.name;
    }
    // What the C library names the sets it has.
    EXPECT_EQ(charset::ofCodeset("UTF-8"), Charset::kUtf8);
    EXPECT_EQ(charset::ofCodeset("ISO-8859-1"), Charset::kLatin1);
    // This is the C library's name for plain ASCII, as glibc reports it in the C locale.
    EXPECT_EQ(charset::ofCodeset("ANSI_X3.4-1968"), Charset::kAscii);
}

TEST(LocaleCharset, TheProgramsTextsInEachSet) {
    struct Case {
        const char* latin1;
        const char* utf8;
        const char* ascii;
    };
    // Worked byte: E8 becomes C3 A8 in UTF-8, the top two bits going into C3 and the low six into
    // A8. In ASCII the accented vowels of Italian gain an apostrophe, other letters lose their
    // mark, and what has no likeness becomes "?". In a new row, no hex digit may directly follow
    // an \x escape, which would absorb it.
    const Case cases[] = {
        {"La cronologia \xE8 nel file", "La cronologia \xC3\xA8 nel file",
         "La cronologia e' nel file"},
        {"si pu\xF2 usare cos\xEC com'\xE8", "si pu\xC3\xB2 usare cos\xC3\xAC com'\xC3\xA8",
         "si puo' usare cosi' com'e'"},
        {"Copyright \xA9 2026", "Copyright \xC2\xA9 2026", "Copyright (C) 2026"},
        {"\xC0\xC9 perch\xE9 \xF9", "\xC3\x80\xC3\x89 perch\xC3\xA9 \xC3\xB9", "A'E' perche' u'"},
        {"\xE7\xF1\xFC\xDF", "\xC3\xA7\xC3\xB1\xC3\xBC\xC3\x9F", "cnus"},
        {"\xD7\xF7\xB0\x80\xFF", "\xC3\x97\xC3\xB7\xC2\xB0\xC2\x80\xC3\xBF", "????y"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(charset::fromLatin1(c.latin1, Charset::kLatin1), c.latin1);
        // The ASCII form labels a failure because it stays legible on any terminal.
        EXPECT_EQ(charset::fromLatin1(c.latin1, Charset::kUtf8), c.utf8) << c.ascii;
        EXPECT_EQ(charset::fromLatin1(c.latin1, Charset::kAscii), c.ascii);
    }
}

}  // namespace
