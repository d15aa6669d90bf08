// The documents against the tree: every test that docs/decisions.md names as
// the one pinning a behaviour must exist, every decision name that the code
// cites must be given to a decision, the README's account of the fuzz stage
// must match what the test command runs, every example of its table of
// commands must show what the table says, and the CMake version that
// CMakeLists.txt asks for is the presets' own. A renamed or removed test
// otherwise leaves a decision pinned by nothing, and a renamed decision
// leaves the code pointing nowhere, with nobody told.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_bytes.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = ZENTROCALC_SOURCE_DIR;

// The paragraphs of the decisions that begin a line with "Pinned by:", each
// up to its blank line.
std::vector<std::string> pinnedByParagraphs() {
    const std::string decisions = filebytes::readFile(kSource / "docs" / "decisions.md");
    std::vector<std::string> paragraphs;
    std::size_t at = 0;
    while ((at = decisions.find("\nPinned by:", at)) != std::string::npos) {
        const std::size_t end = decisions.find("\n\n", at);
        paragraphs.push_back(decisions.substr(at, end == std::string::npos ? end : end - at));
        at += 1;
    }
    return paragraphs;
}

// Every test of the GoogleTest programs, as "Suite.Name", and every suite.
struct TestNames {
    std::set<std::string> tests;
    std::set<std::string> suites;
};

TestNames testNames() {
    static const std::regex kTest(R"(\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))");
    TestNames names;
    for (const auto& entry : fs::directory_iterator(kSource / "tests")) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        const std::string text = filebytes::readFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), kTest), end; it != end; ++it) {
            names.tests.insert((*it)[1].str() + "." + (*it)[2].str());
            names.suites.insert((*it)[1].str());
        }
    }
    return names;
}

// A transcript case's CTest name: its path below the cases folder, without
// ".case", every other character than a letter or digit made "_".
std::set<std::string> transcriptNames() {
    std::set<std::string> names;
    const fs::path cases = kSource / "tests" / "transcripts";
    for (const auto& entry : fs::recursive_directory_iterator(cases)) {
        if (entry.path().extension() == ".case") {
            std::string name = fs::relative(entry.path(), cases).replace_extension().string();
            for (char& ch : name) {
                ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
            }
            names.insert(name);
        }
    }
    return names;
}

// What a name in backquotes stands for, when it names a test at all: a unit
// test, a transcript case, a bad-inputs file, a fuzz target, a CTest entry
// or a file of the tree. Anything else (a function, a command, a flag) is
// not looked up.
std::string missingPin(const std::string& name, const TestNames& tests,
                       const std::set<std::string>& transcripts) {
    static const std::regex kUnitTest(R"(([A-Z]\w*)\.(\w+|\*))");
    static const std::regex kCase(R"([a-z_]+/[a-z0-9_]+)");
    static const std::regex kCtestEntry(R"((release|package|hardening)\.(\w+))");
    static const std::regex kFuzzTarget(R"(fuzz_\w+)");
    static const std::regex kTreeFile(
        R"((\.[\w.]+|(tests|bench|fuzz|src|scripts|docs|man|packaging|\.ci)/[\w./-]+))");
    std::smatch match;
    if (std::regex_match(name, match, kUnitTest)) {
        const bool found =
            match[2] == "*" ? tests.suites.count(match[1]) > 0 : tests.tests.count(name) > 0;
        return found ? "" : "no test " + name;
    }
    if (std::regex_match(name, kTreeFile)) {
        // A program named by its folder, such as bench/cipher_bench, is
        // built from the source of that name.
        const bool found = fs::exists(kSource / name) || fs::exists(kSource / (name + ".cpp"));
        return found ? "" : "no file " + name;
    }
    if (std::regex_match(name, kCase)) {
        return fs::exists(kSource / "tests" / "transcripts" / (name + ".case"))
                   ? ""
                   : "no case tests/transcripts/" + name + ".case";
    }
    if (name.rfind("bad_inputs/", 0) == 0) {
        return fs::exists(kSource / "tests" / name) ? "" : "no file tests/" + name;
    }
    if (std::regex_match(name, match, kCtestEntry)) {
        // The package and hardening entries are fixed; a release entry runs
        // a transcript case under its own name.
        const bool found = match[1] != "release" || transcripts.count(match[2]) > 0;
        return found ? "" : "no case for " + name;
    }
    if (std::regex_match(name, kFuzzTarget)) {
        return fs::exists(kSource / "fuzz" / (name + ".cpp")) ? "" : "no fuzz target " + name;
    }
    return "";
}

TEST(Decisions, EveryTestNamedInAPinnedByLineExists) {
    const TestNames tests = testNames();
    const std::set<std::string> transcripts = transcriptNames();
    ASSERT_GT(tests.tests.size(), 100u) << "the test sources were not found";
    static const std::regex kQuoted("`([^`\n]+)`");
    const std::vector<std::string> paragraphs = pinnedByParagraphs();
    ASSERT_GT(paragraphs.size(), 100u) << "the decisions were not found";
    for (const std::string& paragraph : paragraphs) {
        for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), kQuoted), end; it != end;
             ++it) {
            const std::string missing = missingPin((*it)[1].str(), tests, transcripts);
            EXPECT_EQ(missing, "") << "in the paragraph:\n" << paragraph;
        }
    }
}

// Each decision's heading and the name on the line below it (empty where
// there is none), in order.
std::vector<std::pair<std::string, std::string>> decisionNames() {
    const std::string decisions = filebytes::readFile(kSource / "docs" / "decisions.md");
    static const std::regex kNamed(R"(\n### ([^\n]*)\n(\[decision: ([a-z0-9-]+)\]\n)?)");
    std::vector<std::pair<std::string, std::string>> names;
    for (std::sregex_iterator it(decisions.begin(), decisions.end(), kNamed), end; it != end;
         ++it) {
        names.emplace_back((*it)[1].str(), (*it)[3].str());
    }
    return names;
}

TEST(Decisions, EachHasAShortNameOfItsOwn) {
    const auto names = decisionNames();
    ASSERT_GT(names.size(), 100u) << "the decisions were not found";
    std::set<std::string> given;
    for (const auto& [heading, name] : names) {
        EXPECT_NE(name, "") << "no [decision: name] on the line below \"" << heading << "\"";
        EXPECT_TRUE(name.empty() || given.insert(name).second)
            << "two decisions are named " << name;
    }
}

// A citation is "[decision: name]" on one line, in any source of the
// program, its tests (but this one, which spells the form out), benchmarks or
// fuzz targets.
TEST(Decisions, EveryNameTheCodeCitesIsGivenToADecision) {
    std::set<std::string> given;
    for (const auto& named : decisionNames()) {
        given.insert(named.second);
    }
    static const std::regex kCitation(R"(\[decision: ([a-z0-9-]+)\])");
    std::size_t cited = 0;
    for (const char* folder : {"src", "tests", "bench", "fuzz"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string extension = entry.path().extension().string();
            if ((extension != ".cpp" && extension != ".h" && extension != ".in") ||
                entry.path().filename() == "docs_test.cpp") {
                continue;
            }
            const std::string text = filebytes::readFile(entry.path());
            std::size_t at = 0;
            while ((at = text.find("[decision", at)) != std::string::npos) {
                std::smatch match;
                const std::string rest = text.substr(at, 80);
                const bool wellFormed =
                    std::regex_search(rest, match, kCitation) && match.position(0) == 0;
                EXPECT_TRUE(wellFormed) << entry.path() << ": a citation not of the form "
                                        << "[decision: name] on one line: " << rest;
                if (wellFormed) {
                    ++cited;
                    EXPECT_EQ(given.count(match[1].str()), 1u)
                        << entry.path() << " cites [decision: " << match[1].str()
                        << "], which no decision is named";
                }
                at += 1;
            }
        }
    }
    EXPECT_GT(cited, 10u) << "the citations were not found";
}

// The README tells how long the fuzz stage stays silent from the number of
// fuzz targets; that number must be the one the test command runs.
TEST(Readme, CountsTheFuzzTargetsTheTestCommandRuns) {
    const std::string script = filebytes::readFile(kSource / "scripts" / "test-all.sh");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(script, match, std::regex(R"(\nfuzz_targets=\(([^)]*)\))")));
    const std::string list = match[1].str();
    const std::regex kWord(R"(\w+)");
    const std::ptrdiff_t targets = std::distance(
        std::sregex_iterator(list.begin(), list.end(), kWord), std::sregex_iterator());
    const std::string readme = filebytes::readFile(kSource / "README.md");
    ASSERT_TRUE(std::regex_search(readme, match, std::regex(R"(\(sono (\d+):)")))
        << "the README no longer counts the fuzz targets";
    EXPECT_EQ(std::stol(match[1].str()), targets);
}

// The texts in backquotes of a part of a table row, in order.
std::vector<std::string> quotedIn(const std::string& cell) {
    static const std::regex kQuoted("`([^`]+)`");
    std::vector<std::string> found;
    for (std::sregex_iterator it(cell.begin(), cell.end(), kQuoted), end; it != end; ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The README's UTF-8 as the program's Latin-1 bytes.
std::string latin1Of(const std::string& utf8) {
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        } else {
            latin1 += utf8[i];
        }
    }
    return latin1;
}

// Each row of the README's table of commands gives what is typed (in
// backquotes, one answer a line) and texts the program then shows (in
// backquotes); run as written, with "x" after it, the program must show each
// of them. A change of a dialogue or of a result then cannot leave the
// newcomer's page showing something else.
TEST(Readme, EveryExampleOfTheCommandTableShowsWhatItSays) {
    const std::string readme = filebytes::readFile(kSource / "README.md");
    const std::size_t table = readme.find("\n| Comando |");
    ASSERT_NE(table, std::string::npos) << "the README has no table of commands";
    const std::size_t end = readme.find("\n\n", table + 1);
    std::size_t rows = 0;
    for (const std::string& line :
         filebytes::splitLines(readme.substr(table + 1, end - table - 1))) {
        if (line.rfind("| `", 0) != 0) {
            continue;
        }
        ++rows;
        std::vector<std::string> cells;
        std::size_t from = 1;
        for (std::size_t bar; (bar = line.find(" | ", from)) != std::string::npos; from = bar + 3) {
            cells.push_back(line.substr(from, bar - from));
        }
        cells.push_back(line.substr(from, line.rfind('|') - from));
        ASSERT_EQ(cells.size(), 4u) << line;
        SCOPED_TRACE(line);
        const fs::path dir = sandbox::makeTemporaryDirectory("zentrocalc-readme-");
        // The cipher's example names a file that the reader has.
        filebytes::writeFile(dir / "nota.txt", "testo\n");
        sandbox::Request request;
        request.program = ZENTROCALC_PROGRAM;
        request.directory = dir;
        request.timeLimitSeconds = 20;
        for (const std::string& answer : quotedIn(cells[2])) {
            request.input += answer + "\n";
        }
        request.input += "x\n";
        const sandbox::Result run = sandbox::run(request);
        EXPECT_TRUE(sandbox::exitedWith(run, 0)) << sandbox::describeEnd(run);
        for (const std::string& shown : quotedIn(cells[3])) {
            EXPECT_NE(run.output.find(latin1Of(shown)), std::string::npos)
                << "not shown: " << shown << "\n"
                << run.output;
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(rows, 20u) << "the table's rows were not found";
}

// The presets need a CMake of their own version; CMakeLists.txt must not
// promise to work with an older one, which would then fail on them.
TEST(Build, TheCMakeMinimumIsTheOneThePresetsNeed) {
    std::smatch match;
    const std::string lists = filebytes::readFile(kSource / "CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(
        lists, match, std::regex(R"(\ncmake_minimum_required\(VERSION (\d+)\.(\d+)\))")));
    const std::string listed = match[1].str() + "." + match[2].str();
    const std::string presets = filebytes::readFile(kSource / "CMakePresets.json");
    ASSERT_TRUE(std::regex_search(
        presets, match,
        std::regex(R"("cmakeMinimumRequired": \{ "major": (\d+), "minor": (\d+))")));
    EXPECT_EQ(listed, match[1].str() + "." + match[2].str());
}

}  // namespace
