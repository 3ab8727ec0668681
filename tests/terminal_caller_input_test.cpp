#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "state/session_info.h"
#include "terminal/caller_input.h"
#include "terminal/screens.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pty_harness.h"

namespace quivex {
namespace {

using platform::fake::FakePlatform;
using namespace std::string_literals;

// A remote caller on the fake line, with the session clock started at noon.
class CallerInputTest : public ::testing::Test {
protected:
    FakePlatform fake;
    Session session{fake.platform};
    Screens& screens = session.terminal.screens;

    void StartSession(bool ansi, std::int16_t minutesLeft, std::string board = "Test Board") {
        session.info.style.remote = true;
        session.info.style.ansi = ansi;
        session.info.clock.minutesLeft = minutesLeft;
        session.info.boardName = std::move(board);
        session.info.clock.startTime = platform::ClockSeconds(fake.clock);
        session.terminal.OpenLine(
            {.port = 1, .baud = 38400, .flow = platform::FlowControl::kRtsCts});
        screens.UseCodes(BuildTermCodes(ansi, {"\x1b[37m", "\x1b[32m", "\x1b[33m", "\x1b[35m"}));
        screens.StartOnNewRows();
        fake.line.sent.clear();
        fake.line.sends.clear();
    }

    struct Result {
        std::string text;
        bool aborted = false;
    };
    Result ReadLine() {
        Result result;
        session.terminal.callerInput.ReadCallerLine(result.text, result.aborted);
        return result;
    }
};

struct EchoCase {
    const char* label;
    std::string typed;
    bool ansi;
    std::string returned;
    std::string echoed;
};

class CallerEchoTest : public CallerInputTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(CallerEchoTest, EchoesEveryByteAndAppliesBackspace) {
    const EchoCase& c = GetParam();
    StartSession(c.ansi, 60);
    fake.line.CallerTypes(c.typed);
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, c.returned);
    EXPECT_EQ(fake.line.sent, c.echoed);
}

const std::string kAnsiRubout = "\x1b[1D \x1b[1D";

// An ANSI caller's Enter is echoed as CR LF, a plain caller's as the bare CR.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, CallerEchoTest,
    ::testing::Values(
        EchoCase{"RuboutAnsi", "abc\bd\r", true, "abd\r", "abc" + kAnsiRubout + "d\r\n"},
        EchoCase{"RuboutPlain", "abc\bd\r", false, "abd\r", "abc<d\r"},
        EchoCase{"DeleteRubsOutAsBackspaceDoes",
                 "abc\x7f"
                 "d\r",
                 true, "abd\r", "abc" + kAnsiRubout + "d\r\n"},
        EchoCase{"DeleteRubsOutPlain", "ab\x7f\x7f\x7fx\r", false, "x\r", "ab<<x\r"},
        EchoCase{"BackspaceFirstDoesNothing", "\bx\r", true, "x\r", "x\r\n"},
        EchoCase{"EnterAlone", "\r", true, "\r", "\r\n"},
        EchoCase{"LineFeedAloneIsEnter", "ab\n", true, "ab\r", "ab\r\n"},
        EchoCase{"LineFeedAloneIsEnterPlain", "ab\n", false, "ab\r", "ab\r"},
        EchoCase{"HighBytesAreText", "M\x81ller\r", true, "M\x81ller\r", "M\x81ller\r\n"},
        EchoCase{"BytesAfterEnterWait", "ab\r\nQ\r", true, "ab\r", "ab\r\n"},
        // The line holds 255 bytes; further keys are refused with a bell, not
        // echoed, and Enter still ends the line.
        EchoCase{"KeysPastTheLongestLineAreRefused", std::string(300, 'a') + "\r", true,
                 std::string(255, 'a') + "\r", std::string(255, 'a') + "\a\r\n"},
        EchoCase{"ARuboutMakesRoomAgain", std::string(256, 'a') + "\bb\r", false,
                 std::string(254, 'a') + "b\r", std::string(255, 'a') + "\a<b\r"}),
    [](const auto& param) { return std::string(param.param.label); });

// Pasted text is taken in whole: what is waiting goes back to the caller in one send, and the
// sysop's screen shows it at once.
TEST_F(CallerInputTest, APasteIsEchoedInOneSend) {
    StartSession(true, 60);
    fake.line.CallerTypes("smith, john");
    fake.line.CallerTypes("\r", fake.clock.Seconds() + 1);
    const Result result = ReadLine();
    EXPECT_EQ(result.text, "smith, john\r");
    EXPECT_EQ(fake.line.sends, (std::vector<std::string>{"smith, john", "\r\n"}));
    EXPECT_EQ(fake.console.RowText(fake.console.CursorRow() - 1).substr(0, 11), "smith, john");
}

// Keys that are not text leave neither an echo nor a byte in the line.
INSTANTIATE_TEST_SUITE_P(
    KeysThatAreNotText, CallerEchoTest,
    ::testing::Values(EchoCase{"CursorKeys", "bo\x1b[A\x1b[Db\r", true, "bob\r", "bob\r\n"},
                      EchoCase{"CursorKeysPlain", "bo\x1b[A\x1b[Db\r", false, "bob\r", "bob\r"},
                      EchoCase{"FunctionKeyOfTheOtherForm", "a\x1bOPb\r", true, "ab\r", "ab\r\n"},
                      EchoCase{"EditingKeyWithAParameter", "a\x1b[3~b\r", true, "ab\r", "ab\r\n"},
                      EchoCase{"CursorKeyWithAModifier", "a\x1b[1;5Cb\r", true, "ab\r", "ab\r\n"},
                      EchoCase{"PasteBrackets", "\x1b[200~ab\x1b[201~\r", true, "ab\r", "ab\r\n"},
                      EchoCase{"ControlBytes",
                               "a\x0c\t\x01\x07\x1a\x7f\x7f"
                               "b\r",
                               true, "b\r", "a" + kAnsiRubout + "b\r\n"},
                      EchoCase{"NulInTheLine", "a\0b\r"s, false, "ab\r", "ab\r"},
                      EchoCase{"LoneEscapeBeforeALetter",
                               "a\x1b"
                               "b\r",
                               true, "ab\r", "ab\r\n"},
                      EchoCase{"LoneEscapeBeforeEnter", "a\x1b\r", true, "a\r", "a\r\n"},
                      EchoCase{"SequenceCutShortByEnter", "a\x1b[1\r", true, "a\r", "a\r\n"},
                      EchoCase{"TwoEscapes", "a\x1b\x1b[Bb\r", true, "ab\r", "ab\r\n"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(CallerInputTest, ASequenceThatArrivesInPiecesIsTakenOutWhole) {
    StartSession(true, 60);
    const double now = fake.clock.Seconds();
    fake.line.CallerTypes("bo\x1b", now);
    fake.line.CallerTypes("[", now + 1);
    fake.line.CallerTypes("1;5", now + 2);
    fake.line.CallerTypes("Db\r", now + 3);
    EXPECT_EQ(ReadLine().text, "bob\r");
    EXPECT_EQ(fake.line.sent, "bob\r\n");
}

TEST_F(CallerInputTest, ASequenceSplitOverTwoLinesIsTakenOutOfTheSecond) {
    StartSession(true, 60);
    fake.line.CallerTypes("a\r\x1b");
    EXPECT_EQ(ReadLine().text, "a\r");
    fake.line.CallerTypes("[Cb\r", fake.clock.Seconds() + 1);
    EXPECT_EQ(ReadLine().text, "b\r");
}

// A caller whose terminal speaks UTF-8 types each letter once; the line holds its code page 437
// byte, the echo is what was typed, and one Backspace takes the whole letter back.
TEST_F(CallerInputTest, AUtf8LetterIsOneKeystrokeOfItsCodePage437Byte) {
    StartSession(true, 60);
    screens.CallerReadsUtf8();
    fake.line.CallerTypes(
        "Z\xc3\xbc\b\xc3\xbcrich \xc5\x81\xc3\xb3"
        "d\xc5\xba\r");
    const Result result = ReadLine();
    EXPECT_EQ(result.text,
              "Z\x81rich L\xa2"
              "dz\r");
    EXPECT_EQ(fake.line.sent, "Z\xc3\xbc" + kAnsiRubout +
                                  "\xc3\xbcrich \xc5\x81\xc3\xb3"
                                  "d\xc5\xba\r\n");
    EXPECT_EQ(fake.console.RowText(2),
              "Z\x81rich L\xa2"
              "dz");
}

// The door asks the caller's terminal where a three-byte glyph left its cursor; here libvterm
// is the terminal, reading UTF-8 or code page 437, and answers as a terminal does.
class CharsetProbeTest : public CallerInputTest,
                         public ::testing::WithParamInterface<testing::Charset> {};

constexpr char kProbe[] = "\r\xe2\x96\x91\x1b[6n";

TEST_P(CharsetProbeTest, TheTerminalsAnswerTellsUtf8FromCodePage437) {
    StartSession(true, 60);
    testing::TerminalScreen terminal(GetParam());
    terminal.Feed(kProbe);
    const auto [row, column] = terminal.Cursor();
    fake.line.CallerTypes("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R",
                          fake.clock.Seconds() + 0.3);
    const bool utf8 = session.terminal.callerInput.TerminalReadsUtf8();
    EXPECT_EQ(utf8, GetParam() == testing::Charset::kUtf8);
    ASSERT_TRUE(fake.line.sent.starts_with(kProbe));
    terminal.Feed(fake.line.sent.substr(std::string(kProbe).size()));
    EXPECT_EQ(terminal.RowText(row), "") << "the probe is erased";
    EXPECT_EQ(terminal.Cursor(), std::make_pair(row, 1));
}

INSTANTIATE_TEST_SUITE_P(Terminals, CharsetProbeTest,
                         ::testing::Values(testing::Charset::kUtf8, testing::Charset::kCp437),
                         [](const auto& param) {
                             return param.param == testing::Charset::kUtf8 ? "Utf8" : "Cp437";
                         });

TEST_F(CallerInputTest, ATerminalThatDoesNotAnswerWithinASecondIsCodePage437) {
    StartSession(true, 60);
    const double start = fake.clock.Seconds();
    fake.line.CallerTypes("\x1b[1;2R", start + 1.5);  // too late: taken out of the next line
    EXPECT_FALSE(session.terminal.callerInput.TerminalReadsUtf8());
    EXPECT_GE(fake.clock.Seconds() - start, 1.0);
    EXPECT_LT(fake.clock.Seconds() - start, 1.3);
    fake.line.CallerTypes("ok\r", start + 2);
    EXPECT_EQ(ReadLine().text, "ok\r");
}

struct EnterCase {
    const char* label;
    std::string enter;
};

class CallerEnterTest : public CallerInputTest, public ::testing::WithParamInterface<EnterCase> {};

// Whatever a terminal sends for Enter, the next line starts with the caller's next key, also
// when the rest of the Enter comes late, after the line was returned.
TEST_P(CallerEnterTest, EachWayOfSendingEnterEndsOneLine) {
    const std::string& enter = GetParam().enter;
    StartSession(true, 60);
    fake.line.CallerTypes("ab" + enter + "q" + enter);
    EXPECT_EQ(ReadLine().text, "ab\r");
    EXPECT_EQ(ReadLine().text, "q\r");
    EXPECT_EQ(fake.line.sent, "ab\r\nq\r\n");

    fake.line.CallerTypes(enter.substr(0, 1));
    EXPECT_EQ(ReadLine().text, "\r");
    fake.line.CallerTypes(enter.substr(1) + "n\r");
    EXPECT_EQ(ReadLine().text, "n\r");
}

INSTANTIATE_TEST_SUITE_P(Terminals, CallerEnterTest,
                         ::testing::Values(EnterCase{"CarriageReturn", "\r"},
                                           EnterCase{"CarriageReturnLineFeed", "\r\n"},
                                           EnterCase{"CarriageReturnNul", "\r\0"s},
                                           EnterCase{"LineFeed", "\n"}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(CallerInputTest, OnlyTheFirstByteAfterTheCarriageReturnBelongsToTheEnter) {
    StartSession(true, 60);
    fake.line.CallerTypes("a\r\n\nb\r");
    EXPECT_EQ(ReadLine().text, "a\r");
    EXPECT_EQ(ReadLine().text, "\r") << "a second line feed is an Enter of its own";
    EXPECT_EQ(ReadLine().text, "b\r");
}

TEST_F(CallerInputTest, RuboutOnTheLocalScreenBlanksTheLastColumn) {
    StartSession(true, 60);
    fake.line.CallerTypes("abc\b\r");
    ReadLine();
    EXPECT_EQ(fake.console.RowText(2), "ab");
}

const std::string kWarning = "\a\r\nYour BBS time is about to expire!\r\n";
constexpr char kPrompt[] = "Enter:";

// One warning at each of 3, 2 and 1 minutes left, while the caller types; each time the prompt
// and what was typed come again on a row of their own, and the caller types on.
TEST_F(CallerInputTest, WarnsAtThreeTwoAndOneMinutesLeftAndShowsTheLineAgain) {
    StartSession(true, 4);
    fake.line.idleStep = 0.05;
    const double start = fake.clock.Seconds();
    fake.line.CallerTypes("jo", start + 59);
    fake.line.CallerTypes("hn\r", start + 61);
    const std::string answer = session.terminal.callerInput.ReadCallerAnswer(kPrompt).text;
    EXPECT_EQ(answer, "john");
    EXPECT_EQ(fake.line.sent, "jo" + kWarning + "\x1b[37mEnter:jo" + "hn\r\n");
    // The sysop's screen: the line cut short, the warning, the line again and finished.
    EXPECT_EQ(fake.console.RowText(2), "jo");
    EXPECT_EQ(fake.console.RowText(3), "Your BBS time is about to expire!");
    EXPECT_EQ(fake.console.RowText(4), "Enter:john");

    fake.line.sent.clear();
    fake.line.CallerTypes("x\r", start + 3 * 60 + 30);
    EXPECT_EQ(session.terminal.callerInput.ReadCallerAnswer(kPrompt).text, "x");
    EXPECT_EQ(fake.line.sent, kWarning + "\x1b[37mEnter:" + kWarning + "\x1b[37mEnter:x\r\n");
}

// The caller's terminal shows what the sysop's screen shows, the warning and the line again
// included; the caller goes on typing on the new row.
TEST_F(CallerInputTest, AWarningWhileTypingLeavesBothScreensAlike) {
    StartSession(true, 4);
    fake.line.idleStep = 0.05;
    const double start = fake.clock.Seconds();
    session.terminal.screens.ShowPrompt(Style::kPrompt, kPrompt);
    fake.line.CallerTypes(std::string(30, 'w'), start + 50);
    fake.line.CallerTypes("\bxy\b\r", start + 61);
    EXPECT_EQ(session.terminal.callerInput.ReadCallerAnswer(kPrompt).text,
              std::string(29, 'w') + "x");
    testing::TerminalScreen caller(testing::Charset::kCp437);
    caller.Feed("\r\n" + fake.line.sent);
    for (int row = 1; row <= testing::TerminalScreen::kRows; ++row) {
        EXPECT_EQ(caller.RowText(row), fake.console.RowText(row)) << "row " << row;
    }
    EXPECT_EQ(caller.RowText(4), kPrompt + std::string(29, 'w') + "x");
    EXPECT_EQ(caller.Bells(), 1);
}

struct WarningCase {
    const char* label;
    std::int16_t minutesLeft;
    std::vector<double> warnedAt;  // seconds into the call
};

class TimeWarningTest : public CallerInputTest,
                        public ::testing::WithParamInterface<WarningCase> {};

// A call that starts with less than three minutes gets the warnings still ahead of it; none
// comes twice, and none before its moment.
TEST_P(TimeWarningTest, WarnsOnceAtEachMarkAhead) {
    const WarningCase& c = GetParam();
    StartSession(false, c.minutesLeft);
    fake.line.idleStep = 0.05;
    const double start = fake.clock.Seconds();
    std::vector<double> warnedAt;
    for (double at = 0; at < c.minutesLeft * 60.0 - 1; at += 1) {
        fake.line.CallerTypes("\r", start + at);
        fake.line.sent.clear();
        ReadLine();
        if (fake.line.sent.find('\a') != std::string::npos) {
            warnedAt.push_back(at);
        }
    }
    EXPECT_EQ(warnedAt, c.warnedAt);
}

INSTANTIATE_TEST_SUITE_P(Limits, TimeWarningTest,
                         ::testing::Values(WarningCase{"TenMinutes", 10, {420, 480, 540}},
                                           WarningCase{"FourMinutes", 4, {60, 120, 180}},
                                           WarningCase{"ThreeMinutes", 3, {60, 120}},
                                           WarningCase{"TwoMinutes", 2, {60}},
                                           WarningCase{"OneMinute", 1, {}}),
                         [](const auto& param) { return std::string(param.param.label); });

// The expiry comes when the time the drop file gave is used up, in the second it ends.
TEST_F(CallerInputTest, ExpiresInTheSecondTheTimeIsUsedUp) {
    StartSession(true, 1);
    fake.line.idleStep = 0.01;
    const double start = fake.clock.Seconds();
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "Your BBS time has expired! Returning to Test Board");
    EXPECT_GE(fake.clock.Seconds() - start, 60.0);
    EXPECT_LT(fake.clock.Seconds() - start, 60.02);
}

TEST_F(CallerInputTest, TheDropFilesSecondsAreTheLimit) {
    StartSession(true, 1);
    session.info.clock.secondsLeft = 95;
    fake.line.idleStep = 0.01;
    const double start = fake.clock.Seconds();
    EXPECT_TRUE(ReadLine().aborted);
    EXPECT_GE(fake.clock.Seconds() - start, 95.0);
    EXPECT_LT(fake.clock.Seconds() - start, 95.02);
    // The one warning ahead of the limit: at 35 s, one minute left.
    EXPECT_EQ(fake.line.sent, kWarning + "\x1b[37m");
}

struct TimeoutCase {
    const char* label;
    bool ansi;
    std::string farewellStart;
};

class InactivityTest : public CallerInputTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(InactivityTest, RingsAfter150SecondsAndTimesOutAfter180) {
    StartSession(GetParam().ansi, 60);
    fake.line.idleStep = 0.25;
    const double start = fake.clock.Seconds();
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text,
              GetParam().farewellStart + "Keyboard input timeout! Returning to Test Board");
    const double ended = fake.clock.Seconds() - start;
    EXPECT_GT(ended, 180.0);
    EXPECT_LE(ended, 180.5);
    // One bell at each of the marks 150, 160, 170 and 180, the last just before the time-out.
    EXPECT_EQ(fake.line.sent, "\a\a\a\a");
}

INSTANTIATE_TEST_SUITE_P(Terminals, InactivityTest,
                         ::testing::Values(TimeoutCase{"Ansi", true, "\x1b[37m"},
                                           TimeoutCase{"Plain", false, ""}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(CallerInputTest, CarrierLossReturnsWhatWasTyped) {
    StartSession(true, 60);
    fake.line.CallerTypes("smi");
    fake.line.HangUpAt(fake.clock.Seconds() + 2);
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "smi");
    EXPECT_EQ(fake.line.Gone(), platform::LineLoss::kHangUp);
}

TEST_F(CallerInputTest, ALineCompletedWhenAGuardFiresIsDiscarded) {
    StartSession(true, 60);
    fake.line.idleStep = 0.25;
    fake.line.CallerTypes("abc\r", fake.clock.Seconds() + 180.25);
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "\x1b[37mKeyboard input timeout! Returning to Test Board");
}

TEST_F(CallerInputTest, ClocksCarryAcrossMidnight) {
    fake.clock.Set(23, 59, 30);
    StartSession(true, 60);
    fake.line.CallerTypes("late\r", fake.clock.Seconds() + 60);  // arrives at 00:00:30
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, "late\r");
    EXPECT_EQ(session.terminal.callerInput.ElapsedSeconds(session.info.clock.startTime), 60);
    EXPECT_FALSE(session.terminal.callerInput.CheckSessionTime());
}

TEST_F(CallerInputTest, SessionTimeIsUsedUpAtTheLimit) {
    StartSession(true, 2);
    fake.clock.Advance(119.9);
    EXPECT_FALSE(session.terminal.callerInput.CheckSessionTime());
    EXPECT_EQ(fake.speaker.beeps, 0);
    fake.clock.Advance(0.1);
    const std::optional<CallEnd> end = session.terminal.callerInput.CheckSessionTime();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->reason, EndReason::kTimeExpired);
    EXPECT_EQ(end->text, "Your BBS time has expired! Returning to Test Board");
    EXPECT_EQ(fake.speaker.beeps, 1);
}

TEST(ClockSecondsTest, ReadsTheTimeOfDayWithHundredths) {
    FakePlatform fake;
    fake.clock.Set(13, 5, 7, 25);
    EXPECT_FLOAT_EQ(platform::ClockSeconds(fake.clock), 47107.25f);
}

}  // namespace
}  // namespace quivex
