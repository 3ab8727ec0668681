#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "state/session_info.h"
#include "terminal/caller_input.h"
#include "terminal/screens.h"
#include "tests/support/fake_platform.h"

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
        EchoCase{"NulInTheLineIsKept", "a\0b\r"s, false, "a\0b\r"s, "a\0b\r"s},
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

TEST_F(CallerInputTest, WarnsInTheTimeWindowAndMakesNoExpiryTestWhileWarning) {
    StartSession(true, 30);  // the window is open from the start
    fake.line.idleStep = 0.25;
    fake.line.CallerTypes("x\r", fake.clock.Seconds() + 1.0);
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, "x\r");
    // Several passes fall in the first half-second, which rounds to the mark 0: one warning.
    EXPECT_EQ(fake.line.sent, "\a\r\nYour BBS time is about to expire!\r\nx\r\n");
}

TEST_F(CallerInputTest, WarnsOncePerTenSecondMark) {
    StartSession(true, 30);
    fake.line.idleStep = 0.05;
    fake.line.CallerTypes("x\r", fake.clock.Seconds() + 42.0);
    ReadLine();
    const std::string warning = "\a\r\nYour BBS time is about to expire!\r\n";
    std::string expected;
    for (int mark = 0; mark <= 40; mark += 10) {
        expected += warning;
    }
    EXPECT_EQ(fake.line.sent, expected + "x\r\n");
}

TEST_F(CallerInputTest, ExpiresWhenTheLimitIsPassed) {
    StartSession(true, 0);
    const double start = fake.clock.Seconds();
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "Your BBS time has expired! Returning to Test Board");
    // Minute 1 is reached at 60 s, a multiple of ten, so warnings go out until 60.5; the
    // expiry test runs from the first pass whose rounded count is 61.
    EXPECT_GE(fake.clock.Seconds() - start, 60.5);
    EXPECT_LT(fake.clock.Seconds() - start, 61.5);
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

TEST_F(CallerInputTest, SessionTimeIsUsedUpOnlyPastTheLimit) {
    StartSession(true, 2);
    fake.clock.Advance(179.4);  // 2 minutes 59 seconds: still minute 2
    EXPECT_FALSE(session.terminal.callerInput.CheckSessionTime());
    EXPECT_EQ(fake.speaker.beeps, 0);
    fake.clock.Advance(0.2);  // rounds to 180 s: minute 3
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
