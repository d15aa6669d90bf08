// Transcript tests: each *.case file below the cases folder runs the built
// program once, in a fresh temporary directory, with stub `open` and `clear`
// commands first on PATH, and checks what it printed and left behind.
//
// A case file is a few sections, each opened by a header line:
//   --- input            what is typed on standard input
//   --- output           the exact standard output expected
//   --- commands         the stub commands run, one "open ARGS" or "clear" a
//                        line (when absent: none may run)
//   --- given NAME       a file that exists before the run
//   --- given-dir NAME   a directory that exists before the run
//   --- file NAME        a file's exact content after the run
//   --- history          the same, for the history file
//   --- absent NAME      a file that must not exist after the run
//   --- unstubbed NAME   no stub for the command NAME: the system's own one,
//                        or none, runs
// Text before the first header describes the case. A section holds every
// line between its header and the next one, each with its newline; a line
// ending in \c loses its newline, and \xHH stands for the byte HH. In an
// output section \. matches any single byte but a newline, for output that
// is random by design (it still pins the length). A line "@include NAME"
// stands for the content of NAME.inc in the cases folder.
// Every run must also exit with status 0 and write nothing to standard error.
// The bad-input runs at the end of this file share the same sandbox.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"

namespace fs = std::filesystem;

using filebytes::readFile;
using filebytes::writeFile;

namespace {

const char* const kHistoryFile = "function_history.txt";
constexpr int kRunTimeoutSeconds = 40;

struct Section {
    std::string kind;
    std::string name;
    std::string content;
    // For an output section: true where content holds a \. (any byte but a
    // newline); empty when there is none.
    std::vector<bool> anyByte;
};

struct Case {
    fs::path path;
    std::vector<Section> sections;
};

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// anyByte, when given, receives the positions of \. escapes; without it a
// \. stays two literal bytes.
std::string decodeEscapes(const std::string& text, std::vector<bool>* anyByte = nullptr) {
    std::string out;
    std::vector<bool> marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (anyByte != nullptr && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '.') {
            marks.resize(out.size() + 1, false);
            marks.back() = true;
            out += '.';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'c' &&
                   i + 2 < text.size() && text[i + 2] == '\n') {
            i += 2;  // \c at a line's end: drop it and the newline
        } else {
            out += text[i];
        }
    }
    if (anyByte != nullptr && !marks.empty()) {
        marks.resize(out.size(), false);
        *anyByte = marks;
    }
    return out;
}

Case readCase(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    Case result{path, {}};
    std::string line;
    Section* current = nullptr;
    while (std::getline(file, line)) {
        if (line.rfind("--- ", 0) == 0) {
            std::istringstream header(line.substr(4));
            Section section;
            header >> section.kind;
            std::getline(header >> std::ws, section.name);
            if (section.kind == "history") {
                section.kind = "file";
                section.name = kHistoryFile;
            }
            result.sections.push_back(section);
            current = &result.sections.back();
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        if (line.rfind("@include ", 0) == 0) {
            current->content += readFile(fs::path(ZENTROCALC_CASES) / (line.substr(9) + ".inc"));
        } else {
            current->content += line + "\n";
        }
    }
    for (Section& section : result.sections) {
        section.content =
            decodeEscapes(section.content, section.kind == "output" ? &section.anyByte : nullptr);
    }
    return result;
}

std::vector<fs::path> findCases() {
    std::vector<fs::path> cases;
    for (const auto& entry : fs::recursive_directory_iterator(ZENTROCALC_CASES)) {
        if (entry.is_regular_file() && entry.path().extension() == ".case") {
            cases.push_back(entry.path());
        }
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string caseName(const fs::path& path) {
    std::string name = fs::relative(path, ZENTROCALC_CASES).replace_extension().string();
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

// Shows bytes that a terminal would hide, so a failing comparison is legible.
std::string visible(const std::string& text) {
    std::string out;
    for (const char byte : text) {
        const auto ch = static_cast<unsigned char>(byte);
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

bool byteMatches(const std::string& expected, const std::vector<bool>& anyByte,
                 const std::string& actual, std::size_t at) {
    if (at < anyByte.size() && anyByte[at])
        return actual[at] != '\n';
    return expected[at] == actual[at];
}

void expectSameBytes(const std::string& what, const std::string& expected,
                     const std::string& actual, const std::vector<bool>& anyByte = {}) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && byteMatches(expected, anyByte, actual, at))
        ++at;
    if (at == expected.size() && at == actual.size())
        return;
    const std::size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << what << " differs at byte " << at << " (expected " << expected.size()
                  << " bytes, got " << actual.size() << ")\n--- expected from byte " << from
                  << ":\n"
                  << visible(expected.substr(from, 240)) << "\n--- actual from byte " << from
                  << ":\n"
                  << visible(actual.substr(from, 240));
}

void writeStub(const fs::path& bin, const std::string& name, const fs::path& log) {
    const fs::path stub = bin / name;
    writeFile(stub,
              "#!/bin/sh\nprintf '%s\\n' \"" + name + "${1+ }$*\" >> '" + log.string() + "'\n");
    fs::permissions(stub, fs::perms::owner_all);
}

struct RunResult {
    int status = -1;
    bool timedOut = false;
};

// Runs the program in dir with a cleaned environment; the stubs come first on
// PATH. Sanitizer settings are passed on so a sanitizer build reports alike.
RunResult runProgram(const fs::path& dir, const fs::path& bin, const fs::path& input,
                     const fs::path& output, const fs::path& errors) {
    std::vector<std::string> environment = {"PATH=" + bin.string() + ":/usr/bin:/bin",
                                            "HOME=" + dir.string(), "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        char* argv[] = {const_cast<char*>(ZENTROCALC_PROGRAM), nullptr};
        execve(ZENTROCALC_PROGRAM, argv, envp.data());
        _exit(127);
    }
    RunResult result;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kRunTimeoutSeconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.status = status;
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A fresh temporary directory: the program runs in dir, with the stubs that
// record into log in bin, first on PATH.
struct Sandbox {
    fs::path root;
    fs::path dir;
    fs::path bin;
    fs::path log;
};

Sandbox makeSandbox(const std::vector<std::string>& unstubbed) {
    char pattern[] = "/tmp/zentrocalc-case-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    const fs::path root = pattern;
    const Sandbox box{root, root / "run", root / "bin", root / "commands.log"};
    fs::create_directories(box.dir);
    fs::create_directories(box.bin);
    for (const char* stub : {"open", "clear"}) {
        if (std::find(unstubbed.begin(), unstubbed.end(), stub) == unstubbed.end())
            writeStub(box.bin, stub, box.log);
    }
    return box;
}

class Transcript : public testing::TestWithParam<fs::path> {};

TEST_P(Transcript, Run) {
    const Case testCase = readCase(GetParam());
    std::vector<std::string> unstubbed;
    for (const Section& section : testCase.sections) {
        if (section.kind == "unstubbed")
            unstubbed.push_back(section.name);
    }
    const Sandbox box = makeSandbox(unstubbed);
    const fs::path& root = box.root;
    const fs::path& dir = box.dir;
    const fs::path& bin = box.bin;
    const fs::path& log = box.log;

    std::string input;
    bool haveOutput = false;
    for (const Section& section : testCase.sections) {
        if (section.kind == "input")
            input = section.content;
        if (section.kind == "output")
            haveOutput = true;
        if (section.kind == "given")
            writeFile(dir / section.name, section.content);
        if (section.kind == "given-dir")
            fs::create_directories(dir / section.name);
    }
    ASSERT_TRUE(haveOutput) << "a case needs an output section";
    writeFile(root / "input", input);

    const RunResult run = runProgram(dir, bin, root / "input", root / "stdout", root / "stderr");
    ASSERT_FALSE(run.timedOut) << "the program did not end within " << kRunTimeoutSeconds << " s";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "exit status " << run.status;
    EXPECT_EQ(readFile(root / "stderr"), "") << "standard error must stay empty";

    bool commandsChecked = false;
    for (const Section& section : testCase.sections) {
        if (section.kind == "output") {
            expectSameBytes("standard output", section.content, readFile(root / "stdout"),
                            section.anyByte);
        } else if (section.kind == "commands") {
            commandsChecked = true;
            expectSameBytes("shell commands", section.content, readFile(log));
        } else if (section.kind == "file") {
            EXPECT_TRUE(fs::exists(dir / section.name)) << section.name << " is missing";
            expectSameBytes("file " + section.name, section.content, readFile(dir / section.name));
        } else if (section.kind == "absent") {
            EXPECT_FALSE(fs::exists(dir / section.name)) << section.name << " should not exist";
        }
    }
    if (!commandsChecked) {
        expectSameBytes("shell commands", "", readFile(log));
    }
    if (!HasFailure()) {
        fs::remove_all(root);
    } else {
        std::cerr << "kept " << root << " for inspection\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, testing::ValuesIn(findCases()),
                         [](const testing::TestParamInfo<fs::path>& param) {
                             return caseName(param.param);
                         });

// Bad inputs: each line of a file in the bad-inputs folder is one run. "|"
// stands for a line end and \xHH for a byte; "x" is typed after it. The run
// must print the message of the last "@expect" line before it ("Errore"
// when there is none), come back to the prompt, which then reads the "x", and
// end as usual. Only the two command lines typed, the first line and "x", may
// reach the history: no part of an answer runs as a command. Nothing but the
// history file may be left behind. Lines starting with "#" are comments.
struct BadInput {
    std::string name;
    std::string expected;
    std::string input;
};

std::vector<BadInput> findBadInputs() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ZENTROCALC_BAD_INPUTS)) {
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<BadInput> inputs;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string expected = "Errore";
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line.rfind("@expect ", 0) == 0) {
                expected = line.substr(8);
                continue;
            }
            std::replace(line.begin(), line.end(), '|', '\n');
            inputs.push_back({file.stem().string() + "_" + std::to_string(number), expected,
                              decodeEscapes(line) + "\nx\n"});
        }
    }
    return inputs;
}

// A failing run is named by its file and line, not dumped as bytes.
void PrintTo(const BadInput& bad, std::ostream* out) {
    *out << bad.name;
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, Run) {
    const BadInput& bad = GetParam();
    const Sandbox box = makeSandbox({});
    writeFile(box.root / "input", bad.input);
    const RunResult run =
        runProgram(box.dir, box.bin, box.root / "input", box.root / "stdout", box.root / "stderr");
    ASSERT_FALSE(run.timedOut) << "the program did not end within " << kRunTimeoutSeconds << " s";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "exit status " << run.status;
    EXPECT_EQ(readFile(box.root / "stderr"), "") << "standard error must stay empty";
    const std::string output = readFile(box.root / "stdout");
    EXPECT_NE(output.find(bad.expected), std::string::npos) << "no \"" << bad.expected << "\" in:\n"
                                                            << visible(output);
    const std::string backAtThePrompt = "Cosa vuoi fare?\n\nPath: \nOk,sto uscendo...\n\n";
    EXPECT_TRUE(output.size() >= backAtThePrompt.size() &&
                output.compare(output.size() - backAtThePrompt.size(), std::string::npos,
                               backAtThePrompt) == 0)
        << "the run did not end at the prompt with \"x\":\n"
        << visible(output);
    const std::string commandLines = bad.input.substr(0, bad.input.find('\n') + 1) + "x\n";
    expectSameBytes("history", commandLines, readFile(box.dir / kHistoryFile));
    for (const auto& entry : fs::directory_iterator(box.dir)) {
        EXPECT_EQ(entry.path().filename(), kHistoryFile) << "left behind: " << entry.path();
    }
    if (!HasFailure())
        fs::remove_all(box.root);
}

INSTANTIATE_TEST_SUITE_P(BadInputs, BadInputTest, testing::ValuesIn(findBadInputs()),
                         [](const testing::TestParamInfo<BadInput>& param) {
                             return param.param.name;
                         });

}  // namespace
