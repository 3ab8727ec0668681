/*
 * Runs door sessions against a fake platform and checks how they end: what the sysop's screen
 * shows, what the caller is sent, and whether the line and files are closed. A test first sets up
 * its files, the caller's keys and any hang-up, then runs the session. The farewell is found on
 * the fake console by its colour, while the bytes sent are compared exactly. ScriptedLine sits
 * between the session and the fake line to make sends and closes fail, and the last fixture skips
 * the files and drives the prompt loop directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "search/prompt_loop.h"
#include "session/session.h"
#include "session/session_end.h"
#include "state/session_info.h"
#include "support/door_fixture.h"
#include "terminal/screens.h"
#include "tests/support/fake_platform.h"
#include "text/run_time_error.h"

namespace quivex::testing {
namespace {

// The screen helpers recognise the farewell by this colour alone, so other text shown in colour 5
// would be counted as part of it.
constexpr int kFarewellColour = 5;
const std::string kAnsiFarewellColour = "\x1b[35m";
const std::string kAnsiReset = "\x1b[0m";  // the caller's own colours, after the farewell

// Pads to 76 characters and leaves a longer message whole. The 48 characters of kQuit get 28
// blanks, while a message of 77 comes back unchanged.
std::string Padded(const std::string& message) {
    return message.size() < 76 ? message + std::string(76 - message.size(), ' ') : message;
}

// A whole remote session that ends one way or another.
class SessionEndTest : public DoorTest {
protected:
    // Every byte shown in the farewell colour, in screen order: the farewell as shown locally.
    std::string LocalFarewell() const {
        // The padding blanks carry the farewell colour too, so they are part of the result. A
        // farewell that wraps comes back as one string, since the scan goes row by row.
        std::string shown;
        for (int row = 1; row <= platform::fake::FakeConsole::kRows; ++row) {
            for (int column = 1; column <= platform::fake::FakeConsole::kColumns; ++column) {
                const platform::fake::Cell& cell = fake.console.At(row, column);
                if (cell.colour == kFarewellColour) {
                    shown += static_cast<char>(cell.glyph);
                }
            }
        }
        return shown;
    }
    // The row on which the farewell starts; 0 when none was shown.
    int FarewellRow() const {
        for (int row = 1; row <= platform::fake::FakeConsole::kRows; ++row) {
            // Column 1 is enough because the farewell starts at the left edge. For a wrapped one
            // the first match is its top row.
            if (fake.console.At(row, 1).colour == kFarewellColour) {
                return row;
            }
        }
        return 0;
    }
    // Sets values.ansi from the flag, so an ansi value already in the argument is overwritten.
    void StartRemote(bool ansi, DropFileValues values = {}) {
        WriteStandardConfig();
        values.ansi = ansi ? "Y" : "N";
        WriteDropFile(values);
    }
    // A users file whose last record, the first one searched, has no NUL for its name to end at.
    void WriteBrokenUsers() {
        fake.files.AddFile("C:\\BBS\\MWORK\\USERS.DAT",
                           UsersFileBytes({TestUser{"ALICE"}}) + std::string(256, 'z'));
    }
    void ExpectFarewellOnBothSides(const std::string& message, bool ansi) {
        const std::string line = Padded(message);
        EXPECT_EQ(LocalFarewell(), line);
        const int row = FarewellRow();
        ASSERT_NE(row, 0);
        // Rounds up to whole screen rows of 80 columns: 76 characters give 155 / 80 = 1 row, 98
        // give 2 and 168 give 3.
        const int rows = (static_cast<int>(line.size()) + 79) / 80;
        // The error exit's reason follows on the sysop's screen alone.
        const bool error = message == kErrorFarewell;
        EXPECT_EQ(fake.console.CursorRow(), row + rows + (error ? 1 : 0));
        EXPECT_EQ(fake.console.CursorColumn(), 1);
        ASSERT_FALSE(fake.line.sends.empty());
        // Colour, text, line end and reset have to go out in a single send, and it has to be the
        // last one. A plain caller gets the same text with no escape bytes.
        EXPECT_EQ(fake.line.sends.back(),
                  (ansi ? kAnsiFarewellColour : "") + line + "\r\n" + (ansi ? kAnsiReset : ""));
        EXPECT_EQ(fake.line.closeCalls, 1);
        EXPECT_EQ(fake.files.openFiles, 0);
    }
};

// One way for a session to end, run for both kinds of caller. The two messages differ only for the
// inactivity timeout, where the ANSI text begins with a colour sequence.
struct EndCase {
    const char* label;
    DropFileValues values;
    std::string typed;  // by the caller, from the start
    bool brokenUsers;   // a users file that fails the first search
    // The farewell text for an ANSI and for a plain caller.
    std::string ansiMessage;
    std::string plainMessage;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.label;
}

class SessionEndPathTest : public SessionEndTest,
                           public ::testing::WithParamInterface<std::tuple<EndCase, bool>> {};

TEST_P(SessionEndPathTest, ShowsAndSendsTheFarewellLine) {
    const auto& [c, ansi] = GetParam();
    StartRemote(ansi, c.values);
    if (c.brokenUsers) {
        WriteBrokenUsers();
    } else {
        WriteUsers({TestUser{"ALICE"}});
    }
    fake.line.CallerTypes(c.typed);
    EXPECT_EQ(Run(), 0);
    ExpectFarewellOnBothSides(ansi ? c.ansiMessage : c.plainMessage, ansi);
}

// Applies one change to the default drop file values, so a case states just what differs. A lambda
// passed here must capture nothing, or it would not convert to a function pointer.
DropFileValues With(void (*change)(DropFileValues&)) {
    DropFileValues values;
    change(values);
    return values;
}

const std::string kQuit = "Thanks for using Quivex, Returning to Test Board";
const std::string kExpired = "Your BBS time has expired! Returning to Test Board";
const std::string kTimeout = "Keyboard input timeout! Returning to Test Board";
const std::string kError = "Error! Exiting program!";

// Six endings for two kinds of caller make twelve tests. The timeout text is 47 characters, so a
// plain caller gets 29 padding blanks; for an ANSI caller the five colour bytes count towards the
// 76 and leave 24. The error case has to type a name, since it is the search that fails on the
// broken users file.
INSTANTIATE_TEST_SUITE_P(
    Paths, SessionEndPathTest,
    ::testing::Combine(
        ::testing::Values(
            EndCase{"Quit", {}, "Q\r", false, kQuit, kQuit},
            EndCase{"QuitInLowerCaseAfterHelpAndASearch", {}, "h\ralice\rq\r", false, kQuit, kQuit},
            EndCase{"QuitWithAnEmptyBoardNameLine", With([](auto& v) { v.boardName = ""; }), "Q\r",
                    false, "Thanks for using Quivex, Returning to ",
                    "Thanks for using Quivex, Returning to "},
            EndCase{"TimeExpiresWhileTheCallerIsAwaited",
                    With([](auto& v) { v.minutesLeft = "1"; }), "", false, kExpired, kExpired},
            EndCase{
                "InactivityCountsTheColourBytes", {}, "", false, "\x1b[37m" + kTimeout, kTimeout},
            EndCase{"ErrorExitDuringASearch", {}, "BOBBY\r", true, kError, kError}),
        ::testing::Bool()),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).label) +
               (std::get<1>(param.param) ? "Ansi" : "Plain");
    });

TEST_F(SessionEndTest, AnAnsiTimeoutLineHoldsFiveBlanksFewerAndShowsTheEscapeByte) {
    StartRemote(true);
    Run();
    const std::string line = LocalFarewell();
    ASSERT_EQ(line.size(), 76u);
    EXPECT_EQ(line, "\x1b[37m" + kTimeout + std::string(76 - 5 - kTimeout.size(), ' '));
    const int row = FarewellRow();
    // The screen shows the sequence as characters in cells instead of obeying it, so the text
    // starts in column 6. RowText leaves off the padding, which is why it is compared with the
    // bare message.
    EXPECT_EQ(fake.console.At(row, 1).glyph, 27);
    EXPECT_EQ(fake.console.At(row, 2).glyph, '[');
    EXPECT_EQ(fake.console.RowText(row).substr(5), kTimeout);
}

// No drop file is written, so the board name is empty and the 38 characters up to the last blank
// are followed by 38 more of padding. Keys come from the console, and the line is neither opened
// nor closed.
TEST_F(SessionEndTest, QuitInALocalSessionIsShownAndNotSent) {
    WriteStandardConfig();
    fake.console.Type("Q\r");
    EXPECT_EQ(RunLocal(), 0);
    EXPECT_EQ(LocalFarewell(), Padded("Thanks for using Quivex, Returning to "));
    EXPECT_EQ(fake.console.At(FarewellRow(), 1).glyph, 'T');
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_EQ(fake.line.closeCalls, 0);
    EXPECT_TRUE(fake.line.sent.empty());
}

TEST_F(SessionEndTest, AnErrorBeforeTheLineIsOpenIsShownLocallyOnly) {
    WriteStandardConfig();
    DropFileValues values;
    // Too large for the 16 bits that hold the minutes, so reading the drop file fails. This
    // happens before the line is opened, so there is nothing to send or close.
    values.minutesLeft = "99999";
    WriteDropFile(values);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(LocalFarewell(), Padded("Error! Exiting program!"));
    EXPECT_EQ(FarewellRow(), 1);
    EXPECT_EQ(fake.console.History(),
              Padded("Error! Exiting program!") +
                  "\nerror: C:\\BBS\\DROP\\TRIBBS.SYS: TRIBBS.SYS line 7: number out of range");
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_EQ(fake.line.closeCalls, 0);
    EXPECT_TRUE(fake.line.sent.empty());
}

struct BoardNameCase {
    const char* label;
    std::size_t boardNameLength;
};

class LongBoardNameTest : public SessionEndTest,
                          public ::testing::WithParamInterface<BoardNameCase> {};

TEST_P(LongBoardNameTest, TheFarewellIsNeverCut) {
    DropFileValues values;
    values.boardName.clear();
    for (std::size_t i = 0; i < GetParam().boardNameLength; ++i) {
        // Running through the alphabet makes a cut or shifted part show up in the comparison.
        values.boardName += static_cast<char>('A' + i % 26);
    }
    StartRemote(true, values);
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(Run(), 0);
    const std::string message = "Thanks for using Quivex, Returning to " + values.boardName;
    ExpectFarewellOnBothSides(message, true);
    // A name of 39 gives 5 + 77 + 2 + 4 = 88 bytes for colour, text, line end and reset. One of 37
    // gives 87, because its 75 characters are padded to 76.
    EXPECT_EQ(fake.line.sends.back().size(),
              5 + std::max<std::size_t>(message.size(), 76) + 2 + kAnsiReset.size());
}

// The fixed text takes 38 characters, so names of 37, 38 and 39 give messages of 75, 76 and 77,
// around the padding width. Names of 60 and 130 give 98 and 168, which wrap to two and three
// screen rows.
INSTANTIATE_TEST_SUITE_P(Lengths, LongBoardNameTest,
                         ::testing::Values(BoardNameCase{"OneShortOfTheWidth", 37},
                                           BoardNameCase{"ExactlyTheWidth", 38},
                                           BoardNameCase{"OneOver", 39},
                                           BoardNameCase{"PastTheScreenRow", 60},
                                           BoardNameCase{"TwoScreenRows", 130}),
                         [](const auto& param) { return std::string(param.param.label); });

struct IrqCase {
    const char* label;
    const char* port;
    const char* irq;
};

class MissingIrqTest : public SessionEndTest, public ::testing::WithParamInterface<IrqCase> {};

TEST_P(MissingIrqTest, RefusesThePortAndShowsABlankFarewell) {
    WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "100", "N", GetParam().port, GetParam().irq});
    WriteDropFile();
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake.console.RowText(1), "Incorrect port Address and IRQ information!");
    EXPECT_EQ(fake.console.At(1, 1).colour, 7);
    // The farewell here is 76 blanks in the farewell colour. RowText shows nothing for that row,
    // so the colour is what proves it was written.
    EXPECT_EQ(LocalFarewell(), std::string(76, ' '));
    EXPECT_EQ(FarewellRow(), 2);
    EXPECT_EQ(fake.console.RowText(2), "");
    EXPECT_EQ(fake.console.CursorRow(), 3);
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_EQ(fake.line.closeCalls, 0);
    EXPECT_TRUE(fake.line.sent.empty());
    EXPECT_FALSE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT")) << "the session ended first";
    EXPECT_EQ(fake.files.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, MissingIrqTest,
                         ::testing::Values(IrqCase{"EmptyIrq", "&H3F8", ""},
                                           IrqCase{"ZeroIrq", "&H3F8", "0"},
                                           IrqCase{"IrqWithoutANumber", "&H3F8", "IRQ4"},
                                           IrqCase{"PortNumberWithoutIrq", "2", ""}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(SessionEndTest, APortAddressWithItsIrqOpensTheLine) {
    WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "100", "N", "&H3F8", "4"});
    WriteDropFile();
    WriteUsers({});
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake.line.opened.port, 0x3F8);
    EXPECT_EQ(fake.line.opened.irq, 4);
    ExpectFarewellOnBothSides("Thanks for using Quivex, Returning to Test Board", true);
}

struct Keys {
    std::string bytes;
    double after;  // seconds after the start
};

struct CarrierCase {
    const char* label;
    std::vector<Keys> typed;
    double hangUpAfter;
};

void PrintTo(const CarrierCase& c, std::ostream* os) {
    *os << c.label;
}

// What a session that ended without a farewell must not have shown or sent.
void ExpectNoFarewell(const platform::fake::FakePlatform& fake, const std::string& shown) {
    EXPECT_EQ(shown, "");
    // "Returning to" is common to the quit, expiry and timeout texts, and "Exiting" is in the
    // error text, so two searches cover the four farewells, whatever colour they were shown in.
    EXPECT_EQ(fake.line.sent.find("Returning to"), std::string::npos);
    EXPECT_EQ(fake.line.sent.find("Exiting"), std::string::npos);
    EXPECT_EQ(fake.console.History().find("Returning to"), std::string::npos);
    EXPECT_EQ(fake.console.History().find("Exiting"), std::string::npos);
    EXPECT_EQ(fake.line.closeCalls, 1);
    EXPECT_EQ(fake.files.openFiles, 0);
}

class CarrierLostTest : public SessionEndTest, public ::testing::WithParamInterface<CarrierCase> {};

TEST_P(CarrierLostTest, EndsWithoutAnyFarewell) {
    StartRemote(true);
    WriteUsers({TestUser{"ALICE"}});
    const double start = fake.clock.Seconds();
    for (const Keys& keys : GetParam().typed) {
        fake.line.CallerTypes(keys.bytes, start + keys.after);
    }
    fake.line.HangUpAt(start + GetParam().hangUpAfter);
    EXPECT_EQ(Run(), 0);
    ExpectNoFarewell(fake, LocalFarewell());
}

// In BeforeTheEnterOfAQuit the Q arrives at 0 and Enter is due at 3 seconds, but the caller is
// gone at 2, so the quit is not completed and no farewell is due.
INSTANTIATE_TEST_SUITE_P(Moments, CarrierLostTest,
                         ::testing::Values(CarrierCase{"AtThePrompt", {}, 5},
                                           CarrierCase{"InTheMiddleOfALine", {{"BOB", 0}}, 5},
                                           CarrierCase{
                                               "BeforeTheEnterOfAQuit", {{"Q", 0}, {"\r", 3}}, 2},
                                           CarrierCase{"AtTheSecondPrompt", {{"ALICE\r", 0}}, 1},
                                           CarrierCase{"AfterTheTimeWarnings", {}, 170}),
                         [](const auto& param) { return std::string(param.param.label); });

// The door's line, failing or hanging up on request.
class ScriptedLine : public platform::CallerLine, public platform::LineOpener {
public:
    explicit ScriptedLine(platform::fake::FakeLine& line) : line_(line) {}

    std::string failSendsHolding;     // a send holding this text fails
    std::string hangUpAtSendHolding;  // the caller hangs up as this text is sent
    int closeFailures = 0;            // so many closes fail before one succeeds
    int closeAttempts = 0;

    // Returns the wrapper and not the fake, so that what the session sends and closes afterwards
    // passes through the overrides below.
    platform::CallerLine& OpenLine(const platform::LineRequest& request) override {
        line_.OpenLine(request);
        return *this;
    }
    std::string Describe() const override { return line_.Describe(); }
    void Send(std::string_view bytes) override {
        // An empty text means no failure; without that test find would match it in every send. The
        // throw comes before forwarding, so the failed bytes do not appear among the fake line's
        // sends.
        if (!failSendsHolding.empty() && bytes.find(failSendsHolding) != std::string_view::npos) {
            throw RunTimeError("the line failed");
        }
        if (!hangUpAtSendHolding.empty() &&
            bytes.find(hangUpAtSendHolding) != std::string_view::npos) {
            line_.HangUpNow();
        }
        line_.Send(bytes);
    }
    std::optional<std::uint8_t> WaitForByte(int waitMs) override {
        return line_.WaitForByte(waitMs);
    }
    platform::LineLoss Gone() const override { return line_.Gone(); }
    platform::LineLoss Look() override { return line_.Look(); }
    void Close() override {
        // Counted before it can fail, so a failed try counts here but not in the fake's
        // closeCalls. With closeFailures at 3, three tries throw and the fourth closes the line.
        ++closeAttempts;
        if (closeAttempts <= closeFailures) {
            throw RunTimeError("the port would not close");
        }
        line_.Close();
    }

private:
    platform::fake::FakeLine& line_;
};

class ScriptedLineTest : public SessionEndTest {
protected:
    ScriptedLine line{fake.line};
    platform::Platform host{fake.clock, fake.console,     fake.speaker, fake.files,
                            line,       fake.environment, fake.workers};

    int RunFailing() { return RunOn(host, ""); }
    int TimesShown(const std::string& text) const {
        int count = 0;
        const std::string& history = fake.console.History();
        for (auto at = history.find(text); at != std::string::npos;
             at = history.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST_F(ScriptedLineTest, AFailedFarewellSendClosesWithoutASecondFarewell) {
    StartRemote(true);
    WriteUsers({});
    fake.line.CallerTypes("Q\r");
    // Aimed at the farewell, which must be on the local screen although its send fails. The
    // failure must not lead into the error exit, which would show a second farewell.
    line.failSendsHolding = "Returning to";
    EXPECT_EQ(RunFailing(), 0);
    EXPECT_EQ(LocalFarewell(), Padded("Thanks for using Quivex, Returning to Test Board"));
    EXPECT_EQ(TimesShown("Thanks for using Quivex"), 1);
    EXPECT_EQ(TimesShown("Error! Exiting program!"), 0);
    EXPECT_EQ(line.closeAttempts, 1);
    EXPECT_EQ(fake.line.closeCalls, 1);
    EXPECT_EQ(fake.files.openFiles, 0);
}

TEST_F(ScriptedLineTest, AFailedCloseIsNotTriedAgain) {
    StartRemote(true);
    WriteUsers({});
    fake.line.CallerTypes("Q\r");
    // More failures than one, so that a second try would fail as well and be seen in
    // closeAttempts.
    line.closeFailures = 3;
    EXPECT_EQ(RunFailing(), 0);
    EXPECT_EQ(TimesShown("Thanks for using Quivex"), 1);
    EXPECT_EQ(TimesShown("Error! Exiting program!"), 0);
    EXPECT_EQ(line.closeAttempts, 1);
    EXPECT_EQ(fake.files.openFiles, 0);
}

TEST_F(ScriptedLineTest, AFailureInTheErrorExitEndsItQuietly) {
    StartRemote(false);
    WriteBrokenUsers();
    fake.line.CallerTypes("BOBBY\r");
    // Two failures in a row: the broken users file leads to the error exit, then the error
    // farewell cannot be sent. The second failure must not start the error exit again.
    line.failSendsHolding = "Exiting program";
    EXPECT_EQ(RunFailing(), 0);
    EXPECT_EQ(LocalFarewell(), Padded("Error! Exiting program!"));
    EXPECT_EQ(TimesShown("Error! Exiting program!"), 1);
    EXPECT_EQ(line.closeAttempts, 1);
    EXPECT_EQ(fake.files.openFiles, 0);
}

// The broken record would normally bring the error farewell, but a lost carrier takes precedence,
// so neither side gets one.
TEST_F(ScriptedLineTest, ARunTimeErrorAfterTheCarrierWentShowsNoFarewell) {
    StartRemote(true);
    WriteBrokenUsers();
    fake.line.CallerTypes("BOBBY\r");
    line.hangUpAtSendHolding = "Name";  // the column header, just before the failing record
    EXPECT_EQ(RunFailing(), 0);
    ExpectNoFarewell(fake, LocalFarewell());
}

// The time test at the top of the prompt loop, with the session already under way.
class TimeUpBeforeThePromptTest : public ::testing::TestWithParam<bool> {
protected:
    platform::fake::FakePlatform fake;
    Session session{fake.platform};
    Screens& screens = session.terminal.screens;

    // Sets by hand what the config and drop file give in a full run. The start time is read from
    // the fake clock, so the time used is what a test advances it by.
    void StartSession(std::int16_t minutesLeft) {
        session.info.style.remote = true;
        session.info.style.ansi = GetParam();
        session.info.secSearchAllowed = true;
        session.info.clock.minutesLeft = minutesLeft;
        session.info.boardName = "Test Board";
        session.info.clock.startTime = platform::ClockSeconds(fake.clock);
        session.terminal.OpenLine({.port = 1, .baud = 38400});
        screens.UseCodes(
            BuildTermCodes(GetParam(), {"\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"}));
        screens.StartOnNewRows();
        // Drops what the setup may have sent, so that a test can compare the later sends as a
        // complete list.
        fake.line.sends.clear();
        fake.line.sent.clear();
    }
    void RunPromptLoop() {
        EndCall(session, PromptLoop({session.info, session.terminal, session.users, session.log,
                                     fake.clock, fake.workers}));
    }
};

TEST_P(TimeUpBeforeThePromptTest, EndsWithTheExpiryFarewellAndNoPrompt) {
    StartSession(2);
    // 181 seconds against an allowance of 120, so the time is up before the first prompt.
    fake.clock.Advance(3 * 60 + 1);
    RunPromptLoop();
    const std::string line = Padded(kExpired);
    EXPECT_EQ(fake.line.sends,
              std::vector<std::string>{(GetParam() ? kAnsiFarewellColour : "") + line + "\r\n" +
                                       (GetParam() ? kAnsiReset : "")});
    EXPECT_EQ(fake.console.RowText(2), kExpired);
    for (int column = 1; column <= 76; ++column) {
        ASSERT_EQ(fake.console.At(2, column).colour, kFarewellColour) << "column " << column;
    }
    EXPECT_EQ(fake.console.RowText(3), "");
    EXPECT_EQ(fake.console.History().find("Enter ["), std::string::npos);
    EXPECT_EQ(fake.speaker.beeps, 1);
    EXPECT_FALSE(fake.line.IsOpen());
    EXPECT_EQ(fake.line.closeCalls, 1);
}

TEST_P(TimeUpBeforeThePromptTest, TheLastSecondStillShowsThePrompt) {
    StartSession(2);
    // 119.5 of 120 seconds are used, so the prompt still appears and the Q is taken.
    fake.clock.Advance(2 * 60 - 0.5);
    fake.line.CallerTypes("Q\r");
    RunPromptLoop();
    EXPECT_NE(fake.console.History().find("Enter ["), std::string::npos);
    EXPECT_EQ(session.info.exitMessage, kQuit);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TimeUpBeforeThePromptTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Ansi" : "Plain"; });

}  // namespace
}  // namespace quivex::testing
