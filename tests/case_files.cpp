// Reading transcript case files and bad-input files.
#include "case_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "file_bytes.h"

namespace fs = std::filesystem;

namespace casefiles {

// Turns test data files into structures that a test runner can loop over. readCase splits a
// transcript into sections, then passes each one through decodeEscapes, while readBadInputs makes
// one run of each input line, named through sanitisedName and decoded by the same function.
// findCases and readBadInputs sort their paths, because directory iteration has no set order. The
// functions share no mutable state, so they can be called in any order.
const char* const kHistoryFile = "function_history.txt";

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which lets decodeEscapes
// test both digits before it combines them.
int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// anyByte, when given, receives the positions of \. escapes; without it a
// \. stays two literal bytes.
std::string decodeEscapes(const std::string& text, std::vector<bool>* anyByte = nullptr) {
    std::string out;
    std::vector<bool> marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (anyByte != nullptr && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '.') {
            // Marks grow only when an escape is met, up to the index the '.' is about to take:
            // with "ab" already in out, they become false, false, true.
            marks.resize(out.size() + 1, false);
            marks.back() = true;
            out += '.';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
            // "\x41" gives 4 * 16 + 1 = 65, the byte 'A'. Skipping 3 here plus the loop's own step
            // passes all four characters.
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'c' &&
                   i + 2 < text.size() && text[i + 2] == '\n') {
            i += 2;  // \c at a line's end: drop it and the newline
        } else {
            // A backslash that opens no complete escape lands here and is kept, so "\xG1" comes
            // out unchanged.
            out += text[i];
        }
    }
    // Pads the marks to one per output byte. Without any \. the caller's vector is left untouched.
    if (anyByte != nullptr && !marks.empty()) {
        marks.resize(out.size(), false);
        *anyByte = marks;
    }
    return out;
}

}  // namespace

Case readCase(const fs::path& path, const fs::path& casesFolder) {
    std::ifstream file(path, std::ios::binary);
    Case result{path, {}};
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        if (line.rfind("--- ", 0) == 0) {
            std::istringstream header(line.substr(4));
            Section section;
            header >> section.kind;
            // Takes the rest of the line, so a name may contain spaces; a header without one
            // leaves it empty.
            std::getline(header >> std::ws, section.name);
            if (section.kind == "history") {
                section.kind = "file";
                section.name = kHistoryFile;
            }
            result.sections.push_back(section);
            inSection = true;
            continue;
        }
        if (!inSection) {
            continue;
        }
        Section& current = result.sections.back();
        if (line.rfind("@include ", 0) == 0) {
            // The included text goes in raw, with no newline added, and is decoded later with the
            // rest of its section.
            current.content += filebytes::readFile(casesFolder / (line.substr(9) + ".inc"));
        } else {
            // getline strips the newline, so it is put back; a last line that lacked one gains it
            // too.
            current.content += line + "\n";
        }
    }
    // Decoding waits until the sections are whole: \c needs the newline after it, and a line
    // written as "\x2D-- input" must stay content instead of opening a section.
    for (Section& section : result.sections) {
        section.content =
            decodeEscapes(section.content, section.kind == "output" ? &section.anyByte : nullptr);
    }
    return result;
}

std::vector<fs::path> findCases(const fs::path& casesFolder) {
    std::vector<fs::path> cases;
    for (const auto& entry : fs::recursive_directory_iterator(casesFolder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".case") {
            cases.push_back(entry.path());
        }
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string caseName(const fs::path& path, const fs::path& casesFolder) {
    std::string name = fs::relative(path, casesFolder).replace_extension().string();
    for (char& ch : name) {
        // The cast matters because isalnum is undefined for negative char values, which bytes
        // above 127 can be.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

std::string sanitisedName(const std::string& typed) {
    // Signs that tell bad inputs apart, as words; "-" must never reach a
    // test filter, where it starts the list of excluded names.
    static const std::map<char, std::string> kSigns = {
        {'-', "minus"},   {'+', "plus"},  {'*', "times"}, {'/', "slash"},
        {'%', "percent"}, {',', "comma"}, {'=', "eq"},    {'(', "open"},
        {')', "close"},   {'@', "at"},    {'#', "hash"}};
    std::string name;
    auto separate = [&name]() {
        if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    };
    for (const char ch : typed) {
        const auto sign = kSigns.find(ch);
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.') {
            name += ch;
        } else if (sign != kSigns.end()) {
            // Separating first avoids doubled underscores: "5--3" becomes "5_minus_minus_3".
            separate();
            name += sign->second;
            name += '_';
        } else {
            separate();
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "empty" : name;
}

std::vector<BadInput> readBadInputs(const fs::path& badInputsFolder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(badInputsFolder)) {
        if (entry.path().extension() == ".txt") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<BadInput> inputs;
    std::map<std::string, int> namesSeen;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        // Declared inside the loop, so an @expect never carries over to the next file.
        std::string expected = "Errore";
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            if (line.rfind("@expect ", 0) == 0) {
                expected = line.substr(8);
                continue;
            }
            std::string name = file.stem().string() + "." + sanitisedName(line);
            // Counts by the unsuffixed name: the first use keeps it, the second gets "_2".
            const int seen = ++namesSeen[name];
            if (seen > 1) {
                name += "_" + std::to_string(seen);
            }
            // Done before decoding, so "\x7C" can still type a literal bar.
            std::replace(line.begin(), line.end(), '|', '\n');
            inputs.push_back({name, expected, decodeEscapes(line) + "\nx\n"});
        }
    }
    return inputs;
}

std::string visible(const std::string& text) {
    std::string out;
    for (const char byte : text) {
        const auto ch = static_cast<unsigned char>(byte);
        // Keeps a real line break after the visible \n, so the text still reads line by line.
        if (ch == '\n') {
            out += "\\n\n";
        } else if (ch < 32 || ch >= 127) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", ch);
            out += buffer;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

std::string programUnderTest(const char* builtDefault) {
    const char* chosen = std::getenv("ZENTROCALC_TEST_PROGRAM");
    // A variable that is set but empty counts as unset.
    return chosen != nullptr && *chosen != '\0' ? chosen : builtDefault;
}

}  // namespace casefiles
