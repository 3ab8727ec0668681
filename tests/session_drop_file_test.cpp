/*
 * Runs the door against faked files, caller line, console and environment, and checks how the
 * lines of TRIBBS.SYS turn into session state. A test writes the configuration, adds or leaves out
 * the drop file, queues keystrokes and then starts the session, whose outcome is read back through
 * Info(), the fakes and the console history. Keystrokes are queued first because the checks after
 * Run or RunLocal look at a session that has already ended. The parameterised cases vary one or
 * two fields, while the single tests cover malformed, missing and unneeded drop files.
 */
#include <gtest/gtest.h>

#include "state/session_info.h"
#include "support/door_fixture.h"

namespace quivex::testing {
namespace {

// One row of the table: the drop file to write, then the session state expected from it. The label
// becomes part of the test's name.
struct DropCase {
    const char* label;
    DropFileValues values;
    bool remote;
    bool ansi;
    std::int16_t flowControl;
    std::int32_t baudRate;
    bool secSearchAllowed;
};

class DropFileTest : public DoorTest, public ::testing::WithParamInterface<DropCase> {
protected:
    // Ends the session from whichever side reads it.
    void QuitFromBothSides() {
        // A remote case is ended by the caller's Q, a local one such as RateZeroIsLocal by the
        // console's, so the same body serves both.
        fake.line.CallerTypes("Q\r");
        fake.console.Type("Q\r");
    }
};

// Starts from the default values and lets the callback alter them, so a case states only its
// differences. The parameter is a plain function pointer, so a lambda passed here must not
// capture.
DropFileValues With(void (*change)(DropFileValues&)) {
    DropFileValues values;
    change(values);
    return values;
}

TEST_P(DropFileTest, FillsTheCallersSession) {
    const DropCase& c = GetParam();
    WriteStandardConfig();
    WriteDropFile(c.values);
    QuitFromBothSides();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().style.remote, c.remote);
    // localMode and style.remote are separate fields that must stay opposite.
    EXPECT_EQ(Info().localMode, !c.remote);
    EXPECT_EQ(Info().style.ansi, c.ansi);
    EXPECT_EQ(Info().caller.flowControl, c.flowControl);
    EXPECT_EQ(Info().caller.baudRate, c.baudRate);
    EXPECT_EQ(Info().secSearchAllowed, c.secSearchAllowed);
    // A local session must leave the caller line unopened.
    EXPECT_EQ(fake.line.openCalls, c.remote ? 1 : 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to Test Board");
}

// Flow control is 2 when on and 0 when off. A baud rate of 0 makes the session local, yet the
// connect rate still replaces it, giving 19200. The security threshold is inclusive: 100 allows
// the search, 99 does not. GoogleTest needs the labels to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, DropFileTest,
    ::testing::Values(
        DropCase{"Defaults", {}, true, true, 2, 38400, false},
        DropCase{"AnsiLowerCase", With([](auto& v) { v.ansi = "y"; }), true, true, 2, 38400, false},
        DropCase{"AnsiWithLeadingBlank", With([](auto& v) { v.ansi = " Y"; }), true, false, 2,
                 38400, false},
        DropCase{"AnsiAsWord", With([](auto& v) { v.ansi = "YES"; }), true, false, 2, 38400, false},
        DropCase{"FlowNeedsUpperCase", With([](auto& v) { v.flow = "y"; }), true, true, 0, 38400,
                 false},
        DropCase{"ConnectRateReplacesRate", With([](auto& v) { v.connectRate = "19200"; }), true,
                 true, 2, 19200, false},
        DropCase{"RateZeroIsLocal",
                 With([](auto& v) { v.baudRate = "0", v.connectRate = "19200"; }), false, true, 2,
                 19200, false},
        DropCase{"LevelAtTheThreshold", With([](auto& v) { v.securityLevel = "100"; }), true, true,
                 2, 38400, true},
        DropCase{"LevelJustBelow", With([](auto& v) { v.securityLevel = "99"; }), true, true, 2,
                 38400, false}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(DoorTest, ADropFileWithLineFeedsAloneReadsLineByLine) {
    WriteStandardConfig();
    std::string text = DropFileText({});
    // Leaves bare line feeds as separators. The text is then added directly, since it no longer
    // matches what DropFileText builds.
    std::erase(text, '\r');
    fake.files.AddFile("C:\\BBS\\DROP\\TRIBBS.SYS", text);
    fake.line.CallerTypes("Q\r");
    Run();
    EXPECT_TRUE(Info().style.remote);
    EXPECT_EQ(Info().clock.minutesLeft, 60);
    EXPECT_EQ(Info().boardName, "Test Board");
}

TEST_F(DoorTest, ANumberLineFollowedByAWordShiftsEveryLaterLine) {
    WriteStandardConfig();
    DropFileValues values;
    // The number reader stops after 30, and the leftover "minutes" is taken as the next line, so
    // later fields read one line early.
    values.minutesLeft = "30 minutes";
    WriteDropFile(values);
    Run();
    EXPECT_EQ(Info().clock.minutesLeft, 30);
    EXPECT_EQ(Info().caller.commPort, 0);      // line 11's "X" read as the port
    EXPECT_EQ(Info().caller.baudRate, 38400);  // port line read as rate 1, then line 13 as 38400
    EXPECT_EQ(Info().caller.flowControl, 0);   // "0" read as the flow line
    EXPECT_EQ(Info().boardName, "X");
    // Port 0: nothing arrives, and the inactivity guard ends the call.
    EXPECT_EQ(fake.line.opened.port, 0);
    EXPECT_NE(Info().exitMessage.find("Keyboard input timeout!"), std::string::npos);
}

TEST_F(DoorTest, SeventeenLinesEndThroughTheErrorExitLocallyOnly) {
    WriteStandardConfig();
    std::string text = DropFileText({});
    text.erase(text.rfind("X\r\n"));
    fake.files.AddFile("C:\\BBS\\DROP\\TRIBBS.SYS", text);
    EXPECT_EQ(Run(), 0);
    // The first row is 23 characters padded with 53 blanks to 76. The error text wraps at column
    // 80, which splits "line" before its last letter.
    EXPECT_EQ(fake.console.History(), "Error! Exiting program!" + std::string(53, ' ') +
                                          "\nerror: C:\\BBS\\DROP\\TRIBBS.SYS: TRIBBS.SYS line "
                                          "18: the file ends before this lin\ne");
    EXPECT_EQ(fake.console.At(1, 1).colour, 5);
    // The failure comes before the line is opened, so there is nothing to close and the caller
    // sees no message.
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_EQ(fake.line.closeCalls, 0);
}

TEST_F(DoorTest, ALevelOutOfRangeEndsThroughTheErrorExit) {
    WriteStandardConfig();
    DropFileValues values;
    // 40000 is above 32767, the largest signed 16-bit value, and must end the session instead of
    // wrapping to a negative level.
    values.securityLevel = "40000";
    WriteDropFile(values);
    Run();
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
}

TEST_F(DoorTest, AMissingDropFileStopsWithItsMessage) {
    WriteStandardConfig();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ScreenRows(), (std::vector<std::string>{kNoDropFile, "(searched C:\\BBS\\DROP\\)"}));
    EXPECT_EQ(fake.files.openFiles, 0);
    // The stop comes early enough that no user file has been created.
    EXPECT_FALSE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT"));
}

TEST_F(DoorTest, LocalSwitchNeedsNoDropFile) {
    WriteStandardConfig();
    fake.console.Type("q\r");
    EXPECT_EQ(RunLocal(), 0);
    // With no drop file to supply a time limit, a local session gets 32000 minutes.
    EXPECT_EQ(Info().clock.minutesLeft, 32000);
    EXPECT_TRUE(Info().style.ansi);
    EXPECT_TRUE(Info().secSearchAllowed);
    EXPECT_FALSE(Info().style.remote);
    // No board name is set here, so the 38-character message ends after "to " and 38 blanks fill
    // the row to 76.
    const std::string farewell = "Thanks for using Quivex, Returning to " + std::string(38, ' ');
    // Takes the last console row. Without any newline, npos + 1 wraps to 0 and the whole history
    // is compared.
    EXPECT_EQ(fake.console.History().substr(fake.console.History().rfind('\n') + 1), farewell);
    EXPECT_TRUE(fake.line.sent.empty());
}

// The sysop names the board for a local session as for a drop file that names none.
TEST_F(DoorTest, LocalSwitchTakesTheBoardsNameFromTheEnvironment) {
    WriteStandardConfig();
    fake.environment.variables["QUIVEX_BOARD"] = "Sysop's Own";
    fake.console.Type("q\r");
    EXPECT_EQ(RunLocal(), 0);
    const std::string message = "Thanks for using Quivex, Returning to Sysop's Own";
    // The message is 38 + 11 = 49 characters, leaving 27 blanks. The subtraction is unsigned, so a
    // message longer than 76 would wrap to a huge count.
    const std::string farewell = message + std::string(76 - message.size(), ' ');
    EXPECT_EQ(fake.console.History().substr(fake.console.History().rfind('\n') + 1), farewell);
    EXPECT_EQ(Info().boardName, "Sysop's Own");
}

}  // namespace
}  // namespace quivex::testing
