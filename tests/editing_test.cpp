// The editor's driver (editing.h) against a fake terminal: the keys arrive as
// a script of pieces, the frames go to a screen model (screen_model.h), and
// each test says what line is read and what the screen then shows. What only
// a real terminal shows (modes, signals, stops seen from outside) is in
// terminal_sessions.cpp.
#include "editing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "screen_model.h"
#include "screenform.h"
#include "test_support.h"

namespace {

const char* const kUp = "\x1b[A";
const char* const kDown = "\x1b[B";
const char* const kRight = "\x1b[C";
const char* const kLeft = "\x1b[D";
const char* const kHome = "\x1b[H";
const char* const kEnd = "\x1b[F";
const char* const kDelete = "\x1b[3~";

const std::string kExpressionPrompt = "Inserisci l'espressione: ";

// What the terminal does next when the editor reads.
struct Step {
    enum class Kind {
        kKeys,    // these bytes arrive together
        kGap,     // nothing comes for longer than any wait for the rest of a key
        kResize,  // the window becomes columns wide
        kLook,    // the test looks at the screen: look runs, nothing arrives
    };
    Kind kind = Kind::kKeys;
    std::string bytes;
    std::size_t columns = 0;
    std::function<void()> look;
};

Step keys(std::string bytes) {
    return {Step::Kind::kKeys, std::move(bytes), 0, {}};
}
Step gap() {
    return {Step::Kind::kGap, {}, 0, {}};
}
Step resize(std::size_t columns) {
    return {Step::Kind::kResize, {}, columns, {}};
}
Step look(std::function<void()> what) {
    return {Step::Kind::kLook, {}, 0, std::move(what)};
}

// The terminal for the editor: it plays the steps and draws on the screen
// model. When the steps run out, the input has ended.
class FakePort : public editing::Port {
public:
    explicit FakePort(std::size_t columns) : screen(columns), columns_(columns) {}

    editing::Arrival read(std::string& into, int timeoutMs) override {
        EXPECT_TRUE(raw) << "read outside raw mode";
        if (stoppedAndBack_) {
            stoppedAndBack_ = false;
            return editing::Arrival::kResumed;
        }
        while (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            switch (step.kind) {
                case Step::Kind::kKeys: into += step.bytes; return editing::Arrival::kBytes;
                case Step::Kind::kGap:
                    if (timeoutMs >= 0) {
                        return editing::Arrival::kNothingInTime;
                    }
                    break;  // a wait without end sees the next piece
                case Step::Kind::kResize:
                    columns_ = step.columns;
                    screen.resize(columns_);
                    return editing::Arrival::kScreenChanged;
                case Step::Kind::kLook: step.look(); break;
            }
        }
        return editing::Arrival::kEnd;
    }

    void write(const std::string& bytes) override {
        screen.show(bytes);
    }

    std::size_t columns() override {
        return columns_;
    }

    void takeRaw() override {
        EXPECT_FALSE(raw) << "raw mode taken twice";
        raw = true;
    }

    void giveBack() override {
        raw = false;
    }

    void stop() override {
        ++stops;
        stoppedAndBack_ = true;
    }

    // The program's Latin-1 bytes as a UTF-8 terminal shows them.
    std::string screenForm(const std::string& text) override {
        std::string shown;
        screenform::appendScreenForm(text.data(), text.size(), shown);
        return shown;
    }

    std::deque<Step> steps;
    screenmodel::Screen screen;
    bool raw = false;
    int stops = 0;

private:
    std::size_t columns_;
    bool stoppedAndBack_ = false;
};

// One line read at a prompt that the program wrote first, as the console
// does: the screen shows the prompt, and the editor gets its row.
editing::LineRead readAt(FakePort& port, editing::Session& session, const std::string& prompt,
                         editing::AnswerKind kind) {
    port.screen.show(prompt);
    const std::size_t rowStart = prompt.rfind('\n');
    const std::string row = rowStart == std::string::npos ? prompt : prompt.substr(rowStart + 1);
    editing::LineRead read = editing::readLine(port, session, row, kind);
    EXPECT_FALSE(port.raw) << "the terminal was not given back";
    EXPECT_TRUE(port.screen.unknown().empty()) << port.screen.unknown().front();
    return read;
}

std::vector<std::string> rows(std::initializer_list<std::string> list) {
    return list;
}

// --- Keys -----------------------------------------------------------------

// Every editing key, as the dialogue that reads a whole expression gets it;
// the screen shows the prompt and the line as read, and the cursor is below.
TEST(Editor, EditingKeysChangeTheLineThatIsRead) {
    struct Case {
        std::string keys;
        std::string line;
    };
    const std::vector<Case> cases = {
        {std::string("2*35") + kLeft + "\x7f" + "4", "2*45"},
        {std::string("9") + kHome + "1" + kEnd + "+1", "19+1"},
        {"55\x01\x0b"
         "7*6",
         "7*6"},
        {"1+2\x15"
         "8",
         "8"},
        {std::string("12") + kLeft + "\x04", "1"},
        {"2 99\x17\x08*3", "2*3"},
        // One character, two bytes: one Backspace takes it whole.
        {"7\xC3\xA9\x08+1", "7+1"},
        {std::string("6\xC3\xA9") + kLeft + kLeft + "9" + kEnd + "\x7f", "96"},
        // Unknown sequences (F5, F1, Ctrl-Right) are dropped whole.
        {"2\x1b[15~\x1bOP\x1b[1;5C+2", "2+2"},
        {"12\x01\x05+3", "12+3"},
        {std::string("123") + kHome + kRight + kDelete, "13"},
        // Up brings the answer before; Down past it gives back the line typed.
        {std::string("5") + kUp + kDown + "+1", "5+1"},
        {std::string("5") + kUp + "+1", "2+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakePort port(80);
        port.steps = {keys(c.keys + "\r")};
        editing::Session session;
        session.utf8 = true;
        session.answers = {"2"};
        const editing::LineRead read =
            readAt(port, session, kExpressionPrompt, editing::AnswerKind::kAnswer);
        EXPECT_EQ(read.outcome, editing::LineRead::Outcome::kLine);
        EXPECT_EQ(read.line, c.line);
        EXPECT_EQ(port.screen.rows(), rows({kExpressionPrompt + c.line, ""}));
        EXPECT_EQ(session.answers.back(), c.line);
    }
}

// A key whose bytes arrive apart, as over a slow link, is still the key: after
// ESC [ the editor waits for the rest. A lone ESC that nothing follows in time
// is dropped, and what comes later is typed text.
TEST(Editor, AKeyWhoseBytesArriveApartIsStillTheKey) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"in three pieces", {keys("23\x1b"), keys("["), keys("D1\r")}, "213"},
        {"a character in two pieces", {keys("4\xC3"), keys("\xA9\r")}, "4\xC3\xA9"},
        {"a lone Escape", {keys("23\x1b"), gap(), keys("[D1\r")}, "23[D1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort port(80);
        port.steps.assign(c.steps.begin(), c.steps.end());
        editing::Session session;
        session.utf8 = true;
        EXPECT_EQ(readAt(port, session, kExpressionPrompt, editing::AnswerKind::kAnswer).line,
                  c.line);
    }
}

// How a line read ends: Enter, Ctrl-D on an empty line or the end of the
// terminal's input (nothing more is drawn), Ctrl-C ("^C" on the row), which in
// a dialogue cancels it and at the command prompt starts the line afresh.
TEST(Editor, ALineEndsWithEnterCtrlDCtrlCOrTheEndOfInput) {
    using Outcome = editing::LineRead::Outcome;
    struct Case {
        const char* name;
        editing::AnswerKind kind;
        std::string keys;
        Outcome outcome;
        std::string line;
        std::vector<std::string> screen;
    };
    const std::string path = "Path: ";
    const std::vector<Case> cases = {
        {"Enter", editing::AnswerKind::kAnswer, "12\r", Outcome::kLine, "12", {path + "12", ""}},
        {"Ctrl-D on an empty line",
         editing::AnswerKind::kAnswer,
         "\x04",
         Outcome::kEnd,
         "",
         {"Path:"}},
        {"the input ends", editing::AnswerKind::kAnswer, "12", Outcome::kEnd, "", {path + "12"}},
        {"Ctrl-C in a dialogue",
         editing::AnswerKind::kAnswer,
         "7\x03",
         Outcome::kCancel,
         "",
         {path + "7^C", ""}},
        {"Ctrl-C at the command prompt",
         editing::AnswerKind::kCommand,
         "abc\x03h\r",
         Outcome::kLine,
         "h",
         {path + "abc^C", path + "h", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePort port(80);
        port.steps = {keys(c.keys)};
        editing::Session session;
        session.utf8 = true;
        session.earlierRunsRead = true;
        const editing::LineRead read = readAt(port, session, path, c.kind);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.line, c.line);
        EXPECT_EQ(port.screen.rows(), c.screen);
    }
}

// --- The screen -------------------------------------------------------------

// Ctrl-L clears the screen and draws the prompt and the line at its top; the
// line stays as it was, cursor included.
TEST(Editor, CtrlLRedrawsThePromptWithTheLineOnAClearScreen) {
    FakePort port(80);
    editing::Session session;
    session.utf8 = true;
    port.steps = {keys(std::string("12+3") + kLeft + "\x0c"), look([&] {
                      EXPECT_EQ(port.screen.rows(), rows({kExpressionPrompt + "12+3"}));
                      EXPECT_EQ(port.screen.cursorRow(), 0u);
                      EXPECT_EQ(port.screen.cursorColumn(), kExpressionPrompt.size() + 3);
                  }),
                  keys("4\r")};
    const editing::LineRead read =
        readAt(port, session, "Prima riga\r\nAltra riga\r\n" + kExpressionPrompt,
               editing::AnswerKind::kAnswer);
    EXPECT_EQ(read.line, "12+43");
}

// A line longer than the window scrolls sideways on the prompt's row, stays
// editable, and keeps to the row when the window narrows: after the redraw for
// the new width the prompt's row alone shows the line, and no character ever
// goes past the edge.
TEST(Editor, ALongLineStaysEditableAcrossAResize) {
    FakePort port(80);
    editing::Session session;
    session.utf8 = true;
    std::string sum = "1";
    for (int i = 0; i < 60; ++i) {
        sum += "+1";
    }
    // The rows under the first: the prompt's, which starts with start and
    // ends with end, and no other.
    const auto onePromptRow = [&](const std::string& start, const std::string& end) {
        const std::vector<std::string> shown = port.screen.rows();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], "Prima riga");
        EXPECT_EQ(shown[1].rfind(start, 0), 0u) << shown[1];
        EXPECT_LE(shown[1].size(), 40u);
        EXPECT_EQ(shown[1].substr(shown[1].size() - end.size()), end) << shown[1];
    };
    port.steps = {keys(sum), look([&] { EXPECT_EQ(port.screen.wraps(), 0u); }), resize(40),
                  look([&] { onePromptRow(kExpressionPrompt, "+1"); }),
                  keys(std::string(kHome) + "2*"),
                  // The rest of the line is hidden beyond the right edge.
                  look([&] { onePromptRow(kExpressionPrompt + "2*1+1", "+1>"); }),
                  keys(std::string(kEnd) + "+1"),
                  look([&] { onePromptRow(kExpressionPrompt, "+1+1"); }), keys("\r")};
    const editing::LineRead read =
        readAt(port, session, "Prima riga\r\n" + kExpressionPrompt, editing::AnswerKind::kAnswer);
    EXPECT_EQ(read.line, "2*" + sum + "+1");
    EXPECT_EQ(port.screen.wraps(), 0u);
    EXPECT_EQ(port.screen.movesPastTheEdge(), 0u);
}

// A window one column wide: the line is still edited, and no cursor move
// asks to go beyond the edge.
TEST(Editor, AOneColumnWindowGetsNoMoveBeyondItsEdge) {
    FakePort port(80);
    editing::Session session;
    session.utf8 = true;
    port.steps = {resize(1), keys("+2"), keys(std::string(kHome) + "1"), keys("\r")};
    const editing::LineRead read =
        readAt(port, session, kExpressionPrompt, editing::AnswerKind::kAnswer);
    EXPECT_EQ(read.line, "1+2");
    EXPECT_EQ(port.screen.movesPastTheEdge(), 0u);
}

// Ctrl-Z stops the program as the terminal would; back from the stop, the
// line is drawn again and editing goes on, as often as it is stopped.
TEST(Editor, AfterCtrlZTheLineIsDrawnAgainAndEditingGoesOn) {
    FakePort port(80);
    editing::Session session;
    session.utf8 = true;
    port.steps = {keys("ab\x1a"), look([&] {
                      EXPECT_EQ(port.stops, 1);
                      EXPECT_EQ(port.screen.rows(), rows({"Path: ab"}));
                  }),
                  keys(std::string(kLeft) + "\x1a"), keys("X\r")};
    const editing::LineRead read = readAt(port, session, "Path: ", editing::AnswerKind::kAnswer);
    EXPECT_EQ(read.line, "aXb");
    EXPECT_EQ(port.stops, 2);
    EXPECT_EQ(port.screen.rows(), rows({"Path: aXb", ""}));
}

// --- Recall -----------------------------------------------------------------

// Each kind of answer recalls its own lines: the command prompt the command
// lines, a dialogue the answers, a secret nothing; and a secret is never kept
// for a later Up or Ctrl-R.
TEST(Editor, EachKindOfAnswerRecallsItsOwnLinesAndASecretNone) {
    editing::Session session;
    session.utf8 = true;
    session.earlierRunsRead = true;
    struct Case {
        editing::AnswerKind kind;
        std::string keys;
        std::string line;
    };
    const std::vector<Case> cases = {
        {editing::AnswerKind::kCommand, "z\r", "z"},
        {editing::AnswerKind::kAnswer, "30\r", "30"},
        {editing::AnswerKind::kCommand, std::string(kUp) + "\r", "z"},
        {editing::AnswerKind::kAnswer, std::string(kUp) + "0\r", "300"},
        {editing::AnswerKind::kSecret, "Segreta\r", "Segreta"},
        {editing::AnswerKind::kSecret, std::string(kUp) + kUp + "\x12Seg\x07" + "k\r", "k"},
        {editing::AnswerKind::kFileName, std::string(kUp) + "\r", "300"},
        {editing::AnswerKind::kAnswer, std::string(kUp) + kUp + kUp + kUp + "\r", "30"},
        {editing::AnswerKind::kAnswer, "\x12Seg\x07\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakePort port(80);
        port.steps = {keys(c.keys)};
        EXPECT_EQ(readAt(port, session, "Path: ", c.kind).line, c.line);
    }
    EXPECT_EQ(session.commands, (std::vector<std::string>{"z"}));
    EXPECT_EQ(session.answers, (std::vector<std::string>{"30", "300", "30"}));
}

// The last cut and the last search go from one line to the next, but never
// into or out of the secret's line; a CR LF split by the reads is one Enter.
TEST(Editor, TheLastCutAndSearchGoOnToTheNextLineButNotThroughTheSecret) {
    editing::Session session;
    session.utf8 = true;
    session.earlierRunsRead = true;
    struct Case {
        editing::AnswerKind kind;
        std::vector<std::string> pieces;
        std::string line;
    };
    const std::vector<Case> cases = {
        {editing::AnswerKind::kAnswer,
         {"12+3\x15"
          "7\r"},
         "7"},
        {editing::AnswerKind::kAnswer, {"\x19\r"}, "12+3"},
        {editing::AnswerKind::kSecret,
         {"\x19"
          "Chiave\x17"
          "K\r"},
         "K"},
        {editing::AnswerKind::kAnswer, {"\x19\r"}, "12+3"},
        // The search for "2+" at one prompt, again with Ctrl-R Ctrl-R at the next.
        {editing::AnswerKind::kAnswer,
         {"\x12"
          "2+\x1b\r"},
         "12+3"},
        {editing::AnswerKind::kAnswer, {"9\r"}, "9"},
        {editing::AnswerKind::kAnswer, {"\x12\x12\r"}, "12+3"},
        // CR, then the LF in the next read: the LF is not an empty line.
        {editing::AnswerKind::kAnswer, {"5\r"}, "5"},
        {editing::AnswerKind::kAnswer, {"\n", "6\r"}, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakePort port(80);
        for (const std::string& piece : c.pieces) {
            port.steps.push_back(keys(piece));
        }
        EXPECT_EQ(readAt(port, session, "Path: ", c.kind).line, c.line);
    }
}

class EditorInAFolder : public testsupport::TempDirTest {};

// The first command prompt of a run reads the command lines of earlier runs:
// Up goes on from this run's lines into them, newest first.
TEST_F(EditorInAFolder, UpAtTheCommandPromptReachesTheCommandLinesOfEarlierRuns) {
    testsupport::writeFile("function_history.txt", "h\n#\n#\n");
    editing::Session session;
    session.utf8 = true;
    FakePort first(80);
    first.steps = {keys("k\r")};
    EXPECT_EQ(readAt(first, session, "Path: ", editing::AnswerKind::kCommand).line, "k");
    FakePort second(80);
    second.steps = {keys(std::string(kUp) + kUp + kUp + "\r")};
    EXPECT_EQ(readAt(second, session, "Path: ", editing::AnswerKind::kCommand).line, "h");
}

// Tab at a file-name prompt completes the name from the working folder: a
// folder's with "/", a file's with nothing after it; a second Tab with nothing
// to add lists the names in columns as wide as the widest and two blanks, and
// the prompt and the line come again below them.
TEST_F(EditorInAFolder, TabCompletesFileNamesAndListsThemOnASecondTab) {
    testsupport::writeFile("lettera_segreta.txt", "ciao");
    ASSERT_EQ(mkdir("archivio", 0700), 0);
    testsupport::writeFile("archivio/vecchia.txt", "");
    testsupport::writeFile("archivio/nuova.txt", "");
    const std::string prompt = "Inserisci il nome del file di output cifrato: ";
    editing::Session session;
    session.utf8 = true;
    FakePort first(80);
    first.steps = {keys("let\t\r")};
    EXPECT_EQ(readAt(first, session, "Path: ", editing::AnswerKind::kFileName).line,
              "lettera_segreta.txt");
    FakePort second(80);
    second.steps = {keys("ar\t"), keys("\t"), keys("\x03")};
    const editing::LineRead read = readAt(second, session, prompt, editing::AnswerKind::kFileName);
    EXPECT_EQ(read.outcome, editing::LineRead::Outcome::kCancel);
    EXPECT_EQ(second.screen.rows(),
              rows({prompt + "archivio/", "nuova.txt    vecchia.txt", prompt + "archivio/^C", ""}));
    // Elsewhere Tab completes nothing: it is a blank.
    FakePort third(80);
    third.steps = {keys("let\t\r")};
    EXPECT_EQ(readAt(third, session, "Path: ", editing::AnswerKind::kAnswer).line, "let ");
}

// More names than a screen holds: the question first, below the line, in the
// screen form of the program's text; "n" brings the prompt and the line back
// below it, "s" lists the names in columns first. Where nothing completes,
// the bell.
TEST_F(EditorInAFolder, ManyNamesAreListedAfterTheQuestionAndNothingToCompleteRings) {
    for (int i = 0; i < 120; ++i) {
        testsupport::writeFile("f" + std::to_string(1000 + i), "");
    }
    const std::string question = "Mostrare tutte le 120 possibilit\xC3\xA0? (s o n)";
    editing::Session session;
    session.utf8 = true;
    FakePort declined(80);
    declined.steps = {keys("f\t\t"), look([&] {
                          EXPECT_EQ(declined.screen.rows(), rows({"Path: f1", question}));
                      }),
                      keys("n"), keys("\r")};
    EXPECT_EQ(readAt(declined, session, "Path: ", editing::AnswerKind::kFileName).line, "f1");
    EXPECT_EQ(declined.screen.rows(), rows({"Path: f1", question, "Path: f1", ""}));

    FakePort accepted(80);
    accepted.steps = {keys("f1\t"), keys("\t"), keys("s"), keys("\x03")};
    readAt(accepted, session, "Path: ", editing::AnswerKind::kFileName);
    const std::vector<std::string> shown = accepted.screen.rows();
    // Eleven columns of five letters and two blanks fit in 80 (the last
    // without its blanks): 11 rows, down the columns first.
    ASSERT_EQ(shown.size(), 2u + 11u + 2u);
    EXPECT_EQ(shown[1], question);
    EXPECT_EQ(shown[2],
              "f1000  f1011  f1022  f1033  f1044  f1055  f1066  f1077  f1088  f1099  f1110");
    EXPECT_EQ(shown[12], "f1010  f1021  f1032  f1043  f1054  f1065  f1076  f1087  f1098  f1109");
    EXPECT_EQ(shown[13], "Path: f1^C");

    FakePort nothing(80);
    nothing.steps = {keys("zz\t"), look([&] { EXPECT_EQ(nothing.screen.bells(), 1u); }),
                     keys("\r")};
    EXPECT_EQ(readAt(nothing, session, "Path: ", editing::AnswerKind::kFileName).line, "zz");
}

}  // namespace
