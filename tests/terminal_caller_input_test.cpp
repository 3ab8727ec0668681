#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "session/host.h"
#include "session/session_state.h"
#include "terminal/caller_input.h"
#include "terminal/term_output.h"

namespace quivex {
namespace {

using platform::fake::FakePlatform;

constexpr char kEsc = 27;

// A remote caller on the fake line, with the session clock started at noon.
class CallerInputTest : public ::testing::Test {
protected:
    FakePlatform fake;
    HostBinding binding{fake.platform};

    void StartSession(bool ansi, std::int16_t minutesLeft, std::string board = "Test Board") {
        sessionInfo = SessionInfo{};
        termCodes = TermCodes{};
        for (int entry = 1; entry <= 4; ++entry) {
            termCodes[entry] = std::string{kEsc} + "[3" + "7235"[entry - 1] + "m";
        }
        sessionInfo.remote = true;
        sessionInfo.ansi = ansi;
        sessionInfo.minutesLeft = minutesLeft;
        sessionInfo.boardName = std::move(board);
        sessionInfo.startTime = ClockSeconds();
        std::int16_t irq = 0;
        fake.serial.SerialOpen(1, irq, 8, 0, 38400, 2, false);
        BuildTermCodes();
        fake.serial.sent.clear();
        fake.serial.sends.clear();
    }

    struct Result {
        std::string text;
        bool aborted = false;
    };
    Result ReadLine() {
        Result result;
        ReadCallerLine(result.text, result.aborted);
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
    fake.serial.CallerTypes(c.typed);
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, c.returned);
    EXPECT_EQ(fake.serial.sent, c.echoed);
}

const std::string kAnsiRubout = "\x1b[1D \x1b[1D";

INSTANTIATE_TEST_SUITE_P(
    Keystrokes, CallerEchoTest,
    ::testing::Values(EchoCase{"RuboutAnsi", "abc\bd\r", true, "abd\r",
                               "abc" + kAnsiRubout + "d\r"},
                      EchoCase{"RuboutPlain", "abc\bd\r", false, "abd\r", "abc<d\r"},
                      EchoCase{"BackspaceFirstDoesNothing", "\bx\r", true, "x\r", "x\r"},
                      EchoCase{"DeleteIsAnOrdinaryByte", "a\x7f\r", true, "a\x7f\r", "a\x7f\r"},
                      EchoCase{"EnterAlone", "\r", true, "\r", "\r"},
                      EchoCase{"BytesAfterEnterWait", "ab\r\nQ\r", true, "ab\r", "ab\r"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(CallerInputTest, BytesLeftAfterEnterStartTheNextLine) {
    StartSession(true, 60);
    fake.serial.CallerTypes("ab\r\nQ\r");
    ReadLine();
    EXPECT_EQ(ReadLine().text, "\nQ\r");
}

TEST_F(CallerInputTest, RuboutOnTheLocalScreenBlanksTheLastColumn) {
    StartSession(true, 60);
    fake.serial.CallerTypes("abc\b\r");
    ReadLine();
    EXPECT_EQ(fake.console.RowText(2), "ab");
}

TEST_F(CallerInputTest, WarnsInTheTimeWindowAndMakesNoExpiryTestWhileWarning) {
    StartSession(true, 30);  // the window is open from the start
    fake.serial.idleStep = 0.25;
    fake.serial.CallerTypes("x\r", fake.clock.Seconds() + 1.0);
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, "x\r");
    const std::string burst = "\a\r\nYour BBS time is about to expire!\r\n";
    ASSERT_GE(fake.serial.sent.size(), burst.size());
    EXPECT_EQ(fake.serial.sent.substr(0, burst.size()), burst);
    // Only passes in the first half-second round to 0: the burst stops until the next tenth second.
    EXPECT_EQ(fake.serial.sent.substr(fake.serial.sent.size() - 2), "x\r");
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
    fake.serial.idleStep = 0.25;
    std::vector<double> bellTimes;
    const double start = fake.clock.Seconds();
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text,
              GetParam().farewellStart + "Keyboard input timeout! Returning to Test Board");
    const double ended = fake.clock.Seconds() - start;
    EXPECT_GT(ended, 180.0);
    EXPECT_LE(ended, 180.5);
    // One bell per pass in each window: (150, 150.5], [159.5, 160.5], [169.5, 170.5], [179.5,
    // 180.25].
    const std::string& sent = fake.serial.sent;
    EXPECT_EQ(sent.find_first_not_of('\a'), std::string::npos);
    EXPECT_EQ(sent.size(), 2u + 5u + 5u + 4u);
}

INSTANTIATE_TEST_SUITE_P(Terminals, InactivityTest,
                         ::testing::Values(TimeoutCase{"Ansi", true, "\x1b[37m"},
                                           TimeoutCase{"Plain", false, ""}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(CallerInputTest, CarrierLossReturnsWhatWasTyped) {
    StartSession(true, 60);
    fake.serial.CallerTypes("smi");
    fake.serial.HangUpAt(fake.clock.Seconds() + 2);
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "smi");
    EXPECT_TRUE(fake.serial.CarrierEventPending());
}

TEST_F(CallerInputTest, ALineCompletedWhenAGuardFiresIsDiscarded) {
    StartSession(true, 60);
    fake.serial.idleStep = 0.25;
    fake.serial.CallerTypes("abc\r", fake.clock.Seconds() + 180.25);
    const Result result = ReadLine();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.text, "\x1b[37mKeyboard input timeout! Returning to Test Board");
}

TEST_F(CallerInputTest, ClocksCarryAcrossMidnight) {
    fake.clock.Set(23, 59, 30);
    StartSession(true, 60);
    fake.serial.CallerTypes("late\r", fake.clock.Seconds() + 60);  // arrives at 00:00:30
    const Result result = ReadLine();
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.text, "late\r");
    EXPECT_EQ(ElapsedSeconds(sessionInfo.startTime), 60);
    EXPECT_FALSE(CheckSessionTime());
}

TEST_F(CallerInputTest, SessionTimeIsUsedUpOnlyPastTheLimit) {
    StartSession(true, 2);
    fake.clock.Advance(179.4);  // 2 minutes 59 seconds: still minute 2
    EXPECT_FALSE(CheckSessionTime());
    EXPECT_EQ(fake.speaker.beeps, 0);
    fake.clock.Advance(0.2);  // rounds to 180 s: minute 3
    EXPECT_TRUE(CheckSessionTime());
    EXPECT_EQ(sessionInfo.exitMessage, "Your BBS time has expired! Returning to Test Board");
    EXPECT_EQ(fake.speaker.beeps, 1);
}

TEST(ClockSecondsTest, ReadsTheTimeOfDayWithHundredths) {
    FakePlatform fake;
    HostBinding binding(fake.platform);
    fake.clock.Set(13, 5, 7, 25);
    EXPECT_FLOAT_EQ(ClockSeconds(), 47107.25f);
}

}  // namespace
}  // namespace quivex
