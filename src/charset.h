// The character set of the user's locale, and the program's Latin-1 texts in
// it: what --help and --version print in, and whether a terminal takes UTF-8.
// The program itself always runs in the "C" locale; the user's locale is only
// looked at here.
#pragma once

#include <string>
#include <string_view>

namespace charset {

enum class Charset { kUtf8, kLatin1, kAscii };

// The character set a name gives, as a locale's name or the C library spells
// it ("UTF-8", "utf8", "ISO-8859-1", "iso885915"): case, "-" and "_" do not
// count. ISO-8859-15 writes the program's letters as Latin-1 does; every
// other set, and none, is taken as ASCII, which any terminal shows.
Charset ofCodeset(std::string_view codeset);

// The character set a locale's name gives: the part after the point and
// before any "@" ("it_IT.UTF-8", "de_DE.iso88591@euro"); ASCII when the name
// has none ("C", "POSIX", "it_IT").
Charset ofLocaleName(std::string_view name);

// The user's locale for characters (LC_ALL, LC_CTYPE, LANG, the first that is
// set and not empty): the C library's character set for it where the locale
// can be set, otherwise the one its name gives, so that a UTF-8 locale that
// is not installed still means a UTF-8 terminal. Leaves the program in the
// "C" locale.
Charset ofUserLocale();

// The program's Latin-1 text in the character set: as it is in Latin-1, each
// byte as its UTF-8 sequence in UTF-8, and in ASCII an accented vowel as the
// vowel and an apostrophe ("è" as "e'", as Italian is written without
// accents), "©" as "(C)" and any other byte above 127 as "?".
std::string fromLatin1(std::string_view latin1, Charset charset);

}  // namespace charset
