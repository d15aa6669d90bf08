// The character set of the user's locale, and the program's texts in it.
#include "charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace charset {

Charset ofCodeset(std::string_view codeset) {
    std::string plain;
    for (char ch : codeset) {
        if (ch == '-' || ch == '_') {
            continue;
        }
        plain += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    if (plain == "utf8") {
        return Charset::kUtf8;
    }
    if (plain == "iso88591" || plain == "iso885915" || plain == "latin1") {
        return Charset::kLatin1;
    }
    return Charset::kAscii;
}

Charset ofLocaleName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const std::string_view head = name.substr(0, name.find('@'));
    const std::size_t point = head.find('.');
    return point == std::string_view::npos ? Charset::kAscii : ofCodeset(head.substr(point + 1));
}

namespace {

// The name the C library takes the locale for characters from.
std::string_view userLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

}  // namespace

Charset ofUserLocale() {
    Charset found = Charset::kAscii;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        found = ofCodeset(codeset != nullptr ? codeset : "");
    } else {
        // Not installed: what its name says is all there is to go by
        // [decision: locale-by-name].
        found = ofLocaleName(userLocaleName());
    }
    setlocale(LC_CTYPE, "C");
    return found;
}

namespace {

void appendAscii(unsigned char byte, std::string& out) {
    // The letters of Latin-1 from 0xC0 to 0xFF without their marks; '?'
    // stands for the multiplication and division signs.
    static constexpr std::string_view kLetters =
        "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYTsaaaaaaaceeeeiiiidnooooo?ouuuuyty";
    // The vowels with a grave or an acute accent, which Italian writes as
    // the vowel and an apostrophe where it has no accents.
    static constexpr std::string_view kAccentedVowels =
        "\xC0\xC1\xC8\xC9\xCC\xCD\xD2\xD3\xD9\xDA\xE0\xE1\xE8\xE9\xEC\xED\xF2\xF3\xF9\xFA";
    if (byte == 0xA9) {
        out += "(C)";
    } else if (byte >= 0xC0) {
        out += kLetters[byte - 0xC0];
        if (kAccentedVowels.find(static_cast<char>(byte)) != std::string_view::npos) {
            out += '\'';
        }
    } else {
        out += '?';
    }
}

}  // namespace

// [decision: options-locale-charset]
std::string fromLatin1(std::string_view latin1, Charset charset) {
    if (charset == Charset::kLatin1) {
        return std::string(latin1);
    }
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 8);
    for (char ch : latin1) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            out += ch;
        } else if (charset == Charset::kUtf8) {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            appendAscii(byte, out);
        }
    }
    return out;
}

}  // namespace charset
