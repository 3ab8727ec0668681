#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {
namespace {

constexpr char kBoardName[] = "Test Board";
constexpr int kMagenta = 5;
constexpr int kCyan = 3;
constexpr char kLineEnd[] = "\r\n";

// What the caller's terminal is sent for each role, by the caller's terminal style. The colours
// are the defaults of a configuration file without colour lines.
struct CallerStyle {
    const char* name;
    const char* ansiLine;  // line 6 of the drop file
    std::string prompt;    // colour of prompts, the header and "More[Y/n]?"
    std::string listing;   // colour of result lines
    std::string farewell;  // colour of the farewell line
    std::string lineErase;
    std::string screenClear;
    std::string rubout;  // what a backspace sends back
    std::string enter;   // what an Enter sends back
    std::string reset;   // the terminal's own colours, after the farewell
};
void PrintTo(const CallerStyle& style, std::ostream* out) {
    *out << style.name;
}

const CallerStyle kAnsi{.name = "Ansi",
                        .ansiLine = "Y",
                        .prompt = "\x1b[37m",
                        .listing = "\x1b[36m",
                        .farewell = "\x1b[35m",
                        .lineErase = "\x1b[1A\x1b[78D\x1b[K",
                        .screenClear = "\x1b[2J\x1b[H",
                        .rubout = "\x1b[1D \x1b[1D",
                        .enter = "\r\n",
                        .reset = "\x1b[0m"};
const CallerStyle kPlain{.name = "Plain",
                         .ansiLine = "N",
                         .prompt = "",
                         .listing = "",
                         .farewell = "",
                         .lineErase = "\r\n",
                         .screenClear = "\f",
                         .rubout = "<",
                         .enter = "\r",
                         .reset = ""};

// The 23 callers, the fifth out, the seventh deleted, the third with a PC character in the name.
std::vector<TestUser> BoardUsers() {
    std::vector<TestUser> users = TwentyThreeCallers();
    users[4].outFlag = 1;
    users[6].delFlag = 1;
    users[2].name = "M\x81LLER 3";  // a PC character, passed to the caller as it stands
    return users;
}

// The result lines of a "#0+" search, last record first.
std::vector<std::string> LinesOfLevelZeroOrMore(const std::vector<TestUser>& users) {
    std::vector<std::string> lines;
    for (auto user = users.rbegin(); user != users.rend(); ++user) {
        if (user->level >= 0) {
            lines.push_back(ResultLineOf(*user));
        }
    }
    return lines;
}

std::string Farewell(const std::string& message) {
    return message + std::string(76 - message.size(), ' ');
}

// The drop file of a caller on COM1 at 38400 bit/s with an hour left and level 50.
DropFileValues CallerDropFile(const CallerStyle& style) {
    DropFileValues drop;
    drop.securityLevel = "50";
    drop.ansi = style.ansiLine;
    drop.minutesLeft = "60";
    drop.commPort = "1";
    drop.baudRate = "38400";
    drop.boardName = kBoardName;
    return drop;
}

// How the board hands the program its caller's line as COM1.
enum class LineKind {
    kDevice,      // the device's path
    kStandardIo,  // "-": the line is the program's standard input and output
};

// A caller on the board's COM1, a pseudo-terminal the test holds; the sysop's screen is the
// program's own terminal.
class E2eRemoteSession : public ::testing::Test {
protected:
    TempBoard board;
    CallerLine caller;
    termios callerSettingsBefore{};
    std::unique_ptr<PtySession> session;

    // Security searches need level 10 on this board.
    void Start(const DropFileValues& drop, const std::vector<TestUser>& users,
               LineKind kind = LineKind::kDevice, const char* charset = nullptr) {
        board.WriteStandardConfig("10");
        board.WriteDropFile(drop);
        board.WriteUsers(users);
        callerSettingsBefore = caller.Settings();
        PtySession::Launch launch{.folder = board.Folder(),
                                  .environment = {{"QUIVEX_COM1", caller.DevicePath()}}};
        if (kind == LineKind::kStandardIo) {
            launch.environment = {{"QUIVEX_COM1", "-"}};
            launch.standardInput = caller.DevicePath();
            launch.standardOutput = caller.DevicePath();
        }
        if (charset != nullptr) {
            launch.environment.emplace_back("QUIVEX_CHARSET", charset);
        }
        session = std::make_unique<PtySession>(launch);
    }

    const TerminalScreen& Screen() const { return session->Screen(); }
};

class E2eRemoteTranscript
    : public E2eRemoteSession,
      public ::testing::WithParamInterface<std::tuple<CallerStyle, LineKind>> {
protected:
    const CallerStyle& Style() const { return std::get<0>(GetParam()); }
    LineKind Kind() const { return std::get<1>(GetParam()); }
};

TEST_P(E2eRemoteTranscript, ASearchWithAPagePauseReachesTheCallerByteForByte) {
    const CallerStyle& style = Style();
    const std::vector<TestUser> users = BoardUsers();
    const std::vector<std::string> lines = LinesOfLevelZeroOrMore(users);
    ASSERT_EQ(lines.size(), 22u);
    Start(CallerDropFile(style), users, Kind());

    const std::string prompt = style.prompt + kLongPrompt;
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("#0x\b+\r");  // a slip mended with the backspace
    ASSERT_TRUE(caller.WaitFor(style.prompt + kMorePrompt)) << "caller got: " << caller.Received();
    caller.Type("y\r");
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("q\r");
    ASSERT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();

    std::string expected = kLineEnd;
    expected += prompt + "#0x" + style.rubout + "+" + style.enter;
    expected += style.lineErase;
    expected += style.prompt + kColumnHeader + kLineEnd;
    for (std::size_t i = 0; i < 21; ++i) {
        expected += style.listing + lines[i] + kLineEnd;
    }
    expected += style.prompt + kMorePrompt + "y" + style.enter;
    expected += style.screenClear + style.prompt + kColumnHeader + kLineEnd;
    expected += style.listing + lines[21] + kLineEnd;
    expected += prompt + "q" + style.enter;
    expected += style.farewell + Farewell(std::string(kQuitFarewell) + kBoardName) + kLineEnd;
    expected += style.reset;
    EXPECT_TRUE(SameSettings(callerSettingsBefore, caller.Settings())) << "the caller's line";
    EXPECT_TRUE(SameBytes(expected, caller.ReceivedToEnd()));

    // The sysop saw it all too: after the page's clear, the header, the 22nd line, the prompt
    // with the caller's answer, and the farewell.
    EXPECT_EQ(Screen().RowText(1), kColumnHeader) << session->Dump();
    EXPECT_EQ(Screen().RowText(2), lines[21]) << session->Dump();
    EXPECT_EQ(Screen().RowColour(2), kCyan);
    EXPECT_EQ(Screen().RowText(3), std::string(kLongPrompt) + "q") << session->Dump();
    EXPECT_TRUE(ShowsFarewellLine(Screen(), 4, std::string(kQuitFarewell) + kBoardName));
    EXPECT_TRUE(SameSettings(session->SettingsBefore(), session->SettingsNow())) << "the sysop's";
}

// A search that lists nobody says so: one line in the listing's colour under the header, on the
// caller's screen and, in cyan, on the sysop's.
TEST_P(E2eRemoteTranscript, ASearchThatListsNobodySaysSoInTheListingsColour) {
    const CallerStyle& style = Style();
    Start(CallerDropFile(style), BoardUsers(), Kind());

    const std::string prompt = style.prompt + kLongPrompt;
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("Xzqvbrt\r");
    ASSERT_TRUE(caller.WaitFor(std::string(kNoMatchingUsers) + kLineEnd + prompt))
        << "caller got: " << caller.Received();
    caller.Type("q\r");
    ASSERT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();

    std::string expected = kLineEnd;
    expected += prompt + "Xzqvbrt" + style.enter;
    expected += style.lineErase;
    expected += style.prompt + kColumnHeader + kLineEnd;
    expected += style.listing + kNoMatchingUsers + kLineEnd;
    expected += prompt + "q" + style.enter;
    expected += style.farewell + Farewell(std::string(kQuitFarewell) + kBoardName) + kLineEnd;
    expected += style.reset;
    EXPECT_TRUE(SameBytes(expected, caller.ReceivedToEnd()));

    EXPECT_EQ(Screen().RowText(2), kColumnHeader) << session->Dump();
    EXPECT_EQ(Screen().RowText(3), kNoMatchingUsers) << session->Dump();
    EXPECT_EQ(Screen().RowColour(3), kCyan);
    EXPECT_EQ(Screen().RowText(4), std::string(kLongPrompt) + "q") << session->Dump();
}

TEST_P(E2eRemoteTranscript, ACallerWithNoTimeLeftIsSentTheExpiryFarewellInsteadOfAPrompt) {
    const CallerStyle& style = Style();
    DropFileValues drop = CallerDropFile(style);
    drop.minutesLeft = "-1";
    Start(drop, BoardUsers(), Kind());

    ASSERT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();

    const std::string message =
        std::string("Your BBS time has expired! Returning to ") + kBoardName;
    EXPECT_TRUE(SameSettings(callerSettingsBefore, caller.Settings())) << "the caller's line";
    EXPECT_TRUE(SameBytes(kLineEnd + style.farewell + Farewell(message) + kLineEnd + style.reset,
                          caller.ReceivedToEnd()));
    EXPECT_TRUE(ShowsFarewellLine(Screen(), 2, message));
    EXPECT_EQ(Screen().Bells(), 1) << "the beep";
}

TEST_P(E2eRemoteTranscript, RefusedInputsAreErasedOnTheCallersScreenBeforeThePromptComesAgain) {
    const CallerStyle& style = Style();
    DropFileValues drop = CallerDropFile(style);
    drop.securityLevel = "5";
    Start(drop, BoardUsers(), Kind());

    const std::string prompt = style.prompt + kShortPrompt;
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("ab\r");  // too short
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("#50\r");  // a security search by a caller without the right to one
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("q\r");
    ASSERT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();

    std::string expected = kLineEnd;
    // Each refusal is heard, then the typed line erased once: the row above stays.
    expected += prompt + "ab" + style.enter + "\a" + style.lineErase;
    expected += prompt + "#50" + style.enter + "\a" + style.lineErase;
    expected += prompt + "q" + style.enter;
    expected += style.farewell + Farewell(std::string(kQuitFarewell) + kBoardName) + kLineEnd;
    expected += style.reset;
    EXPECT_TRUE(SameBytes(expected, caller.ReceivedToEnd()));
    EXPECT_EQ(Screen().Bells(), 2) << "a beep for each";
}

// A caller whose terminal reads UTF-8 (QUIVEX_CHARSET=utf-8): "m\u00fcller" typed in UTF-8 finds
// M\x81LLER 3, echoed as typed; the listing shows the record's letter as its glyph, and every
// column of the line stays under its header on a UTF-8 terminal.
TEST_P(E2eRemoteTranscript, AUtf8CallerTypesAndReadsTheLettersOfTheRecords) {
    const CallerStyle& style = Style();
    const std::vector<TestUser> users = BoardUsers();
    Start(CallerDropFile(style), users, Kind(), "utf-8");

    const std::string prompt = style.prompt + kLongPrompt;
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("m\xc3\xbcller 3\r");
    ASSERT_TRUE(caller.WaitFor("m\xc3\xbcller 3" + style.enter)) << caller.Received();
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("q\r");
    ASSERT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();

    TerminalScreen terminal(Charset::kUtf8);
    terminal.Feed(caller.ReceivedToEnd());
    const std::string line = Cp437AsUtf8(ResultLineOf(users[2]));
    const int row = terminal.RowWith("M\xc3\xbcLLER 3");
    ASSERT_NE(row, 0) << terminal.Dump();
    EXPECT_EQ(terminal.RowText(row), line) << terminal.Dump();
    // One column for the letter: alias, city and level begin where the header's columns do.
    EXPECT_EQ(terminal.Cell(row, 2).text, "\xc3\xbc");
    EXPECT_EQ(terminal.Cell(row, 22).text, "H") << terminal.Dump();
    EXPECT_EQ(terminal.Cell(row, 43).text, "C") << terminal.Dump();
    EXPECT_EQ(terminal.Cell(row, 73).text, "1") << terminal.Dump();
    EXPECT_EQ(terminal.Cell(terminal.RowWith(kColumnHeader), 73).text, "S") << terminal.Dump();
    // The sysop's screen as ever: the record's byte as its PC glyph.
    EXPECT_TRUE(Screen().Shows(line)) << session->Dump();
}

INSTANTIATE_TEST_SUITE_P(
    , E2eRemoteTranscript,
    ::testing::Combine(::testing::Values(kAnsi, kPlain),
                       ::testing::Values(LineKind::kDevice, LineKind::kStandardIo)),
    [](const ::testing::TestParamInfo<std::tuple<CallerStyle, LineKind>>& param) {
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) == LineKind::kDevice ? "OnADevice" : "OnStandardIo");
    });

// A way the call can end while the caller is typing at the prompt, with neither side shown a
// farewell.
struct SilentEnd {
    const char* name;
    int signal;  // sent to the program by the board; 0 for the caller hanging up
    LineKind kind;
};
void PrintTo(const SilentEnd& end, std::ostream* out) {
    *out << end.name;
}

class E2eRemoteSilentEnd : public E2eRemoteSession,
                           public ::testing::WithParamInterface<SilentEnd> {};

TEST_P(E2eRemoteSilentEnd, EndsAtOnceWithoutAFarewellAndGivesTheLinesBack) {
    const SilentEnd& end = GetParam();
    Start(CallerDropFile(kAnsi), BoardUsers(), end.kind);
    const std::string prompt = kAnsi.prompt + kLongPrompt;
    ASSERT_TRUE(caller.WaitFor(prompt)) << "caller got: " << caller.Received();
    caller.Type("smi");
    ASSERT_TRUE(caller.WaitFor("smi")) << "caller got: " << caller.Received();
    ASSERT_TRUE(session->WaitForText(std::string(kLongPrompt) + "smi")) << session->Dump();

    const auto ending = std::chrono::steady_clock::now();
    if (end.signal == 0) {
        caller.HangUp();
    } else {
        session->Signal(end.signal);
    }
    const ExitStatus status = session->WaitForExit(Millis(1000));
    const auto took = std::chrono::steady_clock::now() - ending;

    EXPECT_EQ(status, ExitStatus::Exited(0)) << session->Dump();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(Screen().CellsInColour(kMagenta), 0) << "no farewell\n" << session->Dump();
    EXPECT_TRUE(SameSettings(session->SettingsBefore(), session->SettingsNow())) << "the sysop's";
    if (end.signal != 0) {
        // The line is still there: nothing more was sent on it, and it is as it was found.
        EXPECT_TRUE(SameSettings(callerSettingsBefore, caller.Settings())) << "the caller's line";
        EXPECT_TRUE(SameBytes(kLineEnd + prompt + "smi", caller.ReceivedToEnd()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , E2eRemoteSilentEnd,
    ::testing::Values(SilentEnd{"CallerHangsUp", 0, LineKind::kDevice},
                      SilentEnd{"CallerHangsUpOnStandardIo", 0, LineKind::kStandardIo},
                      SilentEnd{"Sighup", SIGHUP, LineKind::kDevice},
                      SilentEnd{"Sigterm", SIGTERM, LineKind::kDevice},
                      SilentEnd{"SigtermOnStandardIo", SIGTERM, LineKind::kStandardIo}),
    [](const ::testing::TestParamInfo<SilentEnd>& end) { return std::string(end.param.name); });

}  // namespace
}  // namespace quivex::testing
