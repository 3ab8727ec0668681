/*
 * Feeds texts of QUIVEX.CFG to the reader and checks the settings that come out, then runs the
 * whole door to see what a caller or a local user meets. The table cases call ReadConfig directly
 * and compare each setting, or expect a run-time error. The door tests cover an absent file, a
 * refused file, the local switch on the command line and configured colours. The configuration is
 * read before the line or the users file is opened, so a refusal must leave both untouched.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "session/config.h"
#include "session/session.h"
#include "state/session_info.h"
#include "support/door_fixture.h"
#include "tests/support/fake_platform.h"
#include "text/run_time_error.h"

namespace quivex::testing {
namespace {

// In the order prompt, help, listing, farewell. A file of three or six fields sets no colours and
// leaves these in force.
const std::array<std::string, 4> kDefaultColours = {"\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"};

// What the configuration file leaves in the session's settings.
struct Settings {
    // The defaults are what the three lines of kThree give, so a case needs to state only what
    // differs. Directories are held with a closing backslash: "C:\BBS" and "C:\BBS\" in the file
    // both end up as "C:\BBS\".
    std::string mainDir = "C:\\BBS\\";
    std::string dropDir = "C:\\BBS\\DROP\\";
    std::int16_t secSearchLevel = 100;
    bool useFossil = false;
    std::int16_t portAddress = 0;
    std::int16_t portIrq = 0;
    // The index order has to match kDefaultColours and the four colour checks in the test body.
    std::array<std::string, 4> colours = kDefaultColours;
};

// Starts from the defaults and applies one change. The parameter is a plain function pointer, so
// the lambdas passed in cannot capture anything.
Settings With(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

struct ConfigCase {
    const char* label;
    std::string text;
    // An empty optional is different from Settings{}, which means the file is accepted and yields
    // the defaults.
    std::optional<Settings> settings;  // none: the file is refused with a run-time error
};

// Prints the file's text, with line ends and escape bytes in escaped form, since those are often
// the whole difference between two cases.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

// ReadConfig on its own, over the fake file system.
class ConfigFileTest : public ::testing::TestWithParam<ConfigCase> {
protected:
    platform::fake::FakePlatform fake;
    Config config;

    // The quivex:: is needed: this method has the same name and would otherwise hide the function
    // it calls.
    void ReadConfig() { config = quivex::ReadConfig(fake.files); }
};

TEST_P(ConfigFileTest, FillsTheSettingsOrRefusesTheFile) {
    const ConfigCase& c = GetParam();
    fake.files.AddFile("QUIVEX.CFG", c.text);
    if (!c.settings) {
        EXPECT_THROW(ReadConfig(), RunTimeError);
        // The file must be closed even when the reader leaves through an exception.
        EXPECT_EQ(fake.files.openFiles, 0);
        return;
    }
    ReadConfig();
    const Settings& want = *c.settings;
    EXPECT_EQ(config.mainDir, want.mainDir);
    EXPECT_EQ(config.dropDir, want.dropDir);
    // A half goes to the even neighbour, so "-2.5" gives -2. Text with no number, such as "none",
    // gives 0, but a number outside 16 bits, such as 32768, is refused.
    EXPECT_EQ(config.secSearchLevel, want.secSearchLevel);
    // Only a lone Y in either case turns this on, with blanks before it allowed; "Yes" and an
    // empty field leave it off.
    EXPECT_EQ(config.useFossil, want.useFossil);
    // A hexadecimal value is taken as a 16-bit pattern, so &HFFFF becomes -1. A decimal value must
    // fit the signed range, so 40000 is refused.
    EXPECT_EQ(config.portAddress, want.portAddress);
    // Takes the number the text begins with: "3 (COM2)" gives 3 and "10th" gives 10, but "IRQ4"
    // begins with a letter and gives 0.
    EXPECT_EQ(config.portIrq, want.portIrq);
    EXPECT_EQ(config.colours.prompt, want.colours[0]);
    EXPECT_EQ(config.colours.help, want.colours[1]);
    EXPECT_EQ(config.colours.listing, want.colours[2]);
    EXPECT_EQ(config.colours.farewell, want.colours[3]);
    EXPECT_EQ(fake.files.openFiles, 0) << "the file is closed";
}

// Ends with a line end, so a case can append its further fields directly. One more bare line end
// is therefore an empty fourth field, and the file is refused.
const std::string kThree = "C:\\BBS\r\nC:\\BBS\\DROP\r\n100\r\n";
// The second line is empty on purpose: four colours are given, one of them the empty string.
const std::string kColourLines = "\x1b[1;37m\r\n\r\n\x1b[1;36m\r\n\x1b[1;35m\r\n";

// A file is accepted with three, six or ten fields and refused with any other number tried here,
// from none to nine. Fields may be parted by commas, CR LF, CR or LF alone, and the last needs no
// line end. Reading stops at Ctrl-Z, so what follows it does not add to the count. Blanks around
// an unquoted directory are dropped, but quotes keep them.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTest,
    ::testing::Values(
        ConfigCase{"ThreeFields", kThree, Settings{}},
        ConfigCase{"ThreeFieldsWithoutLineEnd", "C:\\BBS\r\nC:\\BBS\\DROP\r\n100", Settings{}},
        ConfigCase{"ThreeFieldsWithLineFeeds", "C:\\BBS\nC:\\BBS\\DROP\n100\n", Settings{}},
        ConfigCase{"ThreeFieldsWithCarriageReturns", "C:\\BBS\rC:\\BBS\\DROP\r100\r", Settings{}},
        ConfigCase{"ThreeFieldsOnOneLine", "C:\\BBS,C:\\BBS\\DROP,100\r\n", Settings{}},
        ConfigCase{"NothingAfterCtrlZIsRead",
                   kThree + "\x1a"
                            "Y,1,4\r\n",
                   Settings{}},
        ConfigCase{"DirectoriesEndingInBackslash", "C:\\BBS\\\r\nC:\\BBS\\DROP\\\r\n100\r\n",
                   Settings{}},
        ConfigCase{"EmptyDirectoriesBecomeTheRoot", "\r\n\r\n100\r\n",
                   With([](Settings& s) { s.mainDir = s.dropDir = "\\"; })},
        ConfigCase{"EmptyDirectoriesWithLineFeeds", "\n\n100\n",
                   With([](Settings& s) { s.mainDir = s.dropDir = "\\"; })},
        ConfigCase{"QuotedDirectoryWithCommaAndBlanks",
                   "\"  D:\\MY, BBS\"\r\nC:\\BBS\\DROP\r\n100\r\n",
                   With([](Settings& s) { s.mainDir = "  D:\\MY, BBS\\"; })},
        ConfigCase{"BlanksAroundDirectoryTrimmed", "   C:\\BBS   \r\nC:\\BBS\\DROP\r\n100\r\n",
                   Settings{}},
        ConfigCase{"SecurityLevelInHex", "C:\\BBS\r\nC:\\BBS\\DROP\r\n&H64\r\n", Settings{}},
        ConfigCase{"SecurityLevelHalfToEven", "C:\\BBS\r\nC:\\BBS\\DROP\r\n-2.5\r\n",
                   With([](Settings& s) { s.secSearchLevel = -2; })},
        ConfigCase{"SecurityLevelLettersOnly", "C:\\BBS\r\nC:\\BBS\\DROP\r\nnone\r\n",
                   With([](Settings& s) { s.secSearchLevel = 0; })},
        ConfigCase{"SixFields", kThree + "Y\r\n&H3F8\r\n4\r\n", With([](Settings& s) {
                       // &H3F8 is 3 * 256 + 15 * 16 + 8 = 1016. The one-line case below writes the
                       // same number in octal, as &O1770.
                       s.useFossil = true, s.portAddress = 1016, s.portIrq = 4;
                   })},
        ConfigCase{"SixFieldsWithLineFeeds", "C:\\BBS\nC:\\BBS\\DROP\n100\nN\n2\n3\n",
                   With([](Settings& s) { s.portAddress = 2, s.portIrq = 3; })},
        ConfigCase{
            "SixFieldsOnOneLine", "C:\\BBS,C:\\BBS\\DROP,100,y,&O1770,5",
            With([](Settings& s) { s.useFossil = true, s.portAddress = 1016, s.portIrq = 5; })},
        ConfigCase{"FossilLowerCase", kThree + "y\r\n0\r\n0\r\n",
                   With([](Settings& s) { s.useFossil = true; })},
        ConfigCase{"FossilWithBlanksBefore", kThree + "   Y\r\n0\r\n0\r\n",
                   With([](Settings& s) { s.useFossil = true; })},
        ConfigCase{"FossilAsAWordIsNot", kThree + "Yes\r\n0\r\n0\r\n", Settings{}},
        ConfigCase{"FossilEmptyIsNot", kThree + "\r\n0\r\n0\r\n", Settings{}},
        ConfigCase{"PortInHexWrapsTo16Bits", kThree + "N\r\n&HFFFF\r\n7\r\n",
                   With([](Settings& s) { s.portAddress = -1, s.portIrq = 7; })},
        ConfigCase{"IrqIsTheNumberTheTextBeginsWith", kThree + "N\r\n&H2F8\r\n3 (COM2)\r\n",
                   With([](Settings& s) { s.portAddress = 760, s.portIrq = 3; })},
        ConfigCase{"IrqDigitsThenLetters", kThree + "N\r\n&H2F8\r\n10th\r\n",
                   With([](Settings& s) { s.portAddress = 760, s.portIrq = 10; })},
        ConfigCase{"IrqInHex", kThree + "N\r\n&H2F8\r\n&HB\r\n",
                   With([](Settings& s) { s.portAddress = 760, s.portIrq = 11; })},
        ConfigCase{"IrqHalfToEven", kThree + "N\r\n&H2F8\r\n4.5\r\n",
                   With([](Settings& s) { s.portAddress = 760, s.portIrq = 4; })},
        ConfigCase{"IrqWithoutANumberIsZero", kThree + "N\r\n&H2F8\r\nIRQ4\r\n",
                   With([](Settings& s) { s.portAddress = 760; })},
        ConfigCase{"TenFields", kThree + "N\r\n0\r\n0\r\n" + kColourLines, With([](Settings& s) {
                       // The empty second colour stays empty; it does not fall back to the default
                       // green.
                       s.colours = {"\x1b[1;37m", "", "\x1b[1;36m", "\x1b[1;35m"};
                   })},
        ConfigCase{"TenFieldsWithLineFeeds",
                   "C:\\BBS\nC:\\BBS\\DROP\n100\nN\n0\n0\n\x1b[31m\n\x1b[32m\n\x1b[33m\n\x1b[34m\n",
                   With([](Settings& s) {
                       s.colours = {"\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[34m"};
                   })},
        ConfigCase{"ColoursQuotedWithCommas", kThree + "N,0,0\r\n\"a,b\",\"c\",d,e\r\n",
                   With([](Settings& s) {
                       // A comma inside quotes belongs to the value and does not start a new
                       // field. Without that rule this text would hold eleven fields, not ten.
                       s.colours = {"a,b", "c", "d", "e"};
                   })},
        ConfigCase{"EmptyFile", "", std::nullopt},
        ConfigCase{"OneField", "C:\\BBS\r\n", std::nullopt},
        ConfigCase{"TwoFields", "C:\\BBS\r\nC:\\BBS\\DROP\r\n", std::nullopt},
        ConfigCase{"ThreeFieldsAndAnEmptyLine", kThree + "\r\n", std::nullopt},
        ConfigCase{"ThreeFieldsAndAnEmptyLineWithLineFeeds", "C:\\BBS\nC:\\BBS\\DROP\n100\n\n",
                   std::nullopt},
        ConfigCase{"FourFields", kThree + "Y\r\n", std::nullopt},
        ConfigCase{"FiveFields", kThree + "Y\r\n1\r\n", std::nullopt},
        ConfigCase{"SevenFields", kThree + "N\r\n0\r\n0\r\n\x1b[37m\r\n", std::nullopt},
        ConfigCase{"EightFields", kThree + "N\r\n0\r\n0\r\na\r\nb\r\n", std::nullopt},
        ConfigCase{"NineFields", kThree + "N\r\n0\r\n0\r\na\r\nb\r\nc\r\n", std::nullopt},
        ConfigCase{"SevenFieldsWithLineFeeds", "C:\\BBS\nC:\\BBS\\DROP\n100\nN\n0\n0\nx\n",
                   std::nullopt},
        ConfigCase{"SecurityLevelOutOfRange", "C:\\BBS\r\nC:\\BBS\\DROP\r\n32768\r\n",
                   std::nullopt},
        ConfigCase{"PortOutOfRange", kThree + "N\r\n40000\r\n4\r\n", std::nullopt},
        ConfigCase{"IrqOutOfRange", kThree + "N\r\n1\r\n99999\r\n", std::nullopt}),
    [](const auto& param) { return std::string(param.param.label); });

// The configuration file as the whole door meets it.
class ConfigDoorTest : public DoorTest {
protected:
    // 23 characters of message and 53 blanks make 76 columns, the width the colour check below
    // walks through.
    const std::string kErrorLine = "Error! Exiting program!" + std::string(53, ' ');

    // Gathers what a refused file must look like from outside: the error line, the reason beneath
    // it, and no trace of the line or the users file having been used.
    void ExpectErrorExitBeforeAnythingOpened() {
        EXPECT_TRUE(fake.console.History().starts_with(kErrorLine + "\nerror: QUIVEX.CFG: "))
            << fake.console.History();
        for (int column = 1; column <= 76; ++column) {
            // Colour 5 is the magenta of the default farewell colour, ESC[35m. The padding blanks
            // are coloured as well, so all 76 columns are checked. A failed ASSERT leaves only
            // this helper, not the test that called it.
            ASSERT_EQ(fake.console.At(1, column).colour, 5) << "column " << column;
        }
        // The error line takes row 1 and the reason row 2, so the reason has to fit on one row.
        EXPECT_EQ(fake.console.CursorRow(), 3) << "below the reason";
        EXPECT_EQ(fake.console.CursorColumn(), 1);
        EXPECT_EQ(fake.line.openCalls, 0);
        // Since the line was never opened, the error exit must not close it either.
        EXPECT_EQ(fake.line.closeCalls, 0);
        EXPECT_TRUE(fake.line.sends.empty());
        EXPECT_EQ(fake.files.openFiles, 0);
        // Opening the users file would create it, so its absence shows that the door stopped
        // earlier.
        EXPECT_FALSE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT"));
    }
};

// An absent file is not handled like a refused one: there is a single message of its own, with no
// error line and no farewell. The Q waiting at both ends goes unused.
TEST_F(ConfigDoorTest, WithoutTheFileOnlyItsMessageIsShown) {
    WriteDropFile();
    fake.line.CallerTypes("Q\r");
    fake.console.Type("Q\r");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ScreenRows(),
              std::vector<std::string>{"I can not find the QUIVEX.CFG, Configuration file!"});
    EXPECT_EQ(fake.console.CursorRow(), 2);
    EXPECT_EQ(fake.console.CursorColumn(), 1);
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_TRUE(fake.line.sends.empty());
    EXPECT_EQ(fake.files.openFiles, 0);
    EXPECT_FALSE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT")) << "the users file is not opened";
}

// A folder with the right name gives the same message as no file at all, and does not lead to a
// failed read.
TEST_F(ConfigDoorTest, AFolderOfThatNameIsNotTheFile) {
    fake.files.AddFolder("QUIVEX.CFG");
    EXPECT_EQ(RunLocal(), 0);
    EXPECT_EQ(ScreenRows(),
              std::vector<std::string>{"I can not find the QUIVEX.CFG, Configuration file!"});
    EXPECT_FALSE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT"));
}

// Seven fields is one more than the six-field form and too few for the ten-field one. The drop
// file is in order, so the configuration alone causes the exit.
TEST_F(ConfigDoorTest, SevenFieldsEndThroughTheErrorExitWithNothingSent) {
    WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "100", "N", "0", "0", "\x1b[37m"});
    WriteDropFile();
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(Run(), 0);
    ExpectErrorExitBeforeAnythingOpened();
}

TEST_F(ConfigDoorTest, ALevelOutOfRangeEndsThroughTheErrorExit) {
    // One above 32767, the largest level the setting can hold.
    WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "32768"});
    WriteDropFile();
    EXPECT_EQ(Run(), 0);
    ExpectErrorExitBeforeAnythingOpened();
}

TEST_F(ConfigDoorTest, ThreeFieldsAndAnEmptyLineEndThroughTheErrorExit) {
    // The last line end closes an empty fourth field, which makes the count four and not three.
    // The local session takes the same error exit as one with a caller.
    fake.files.AddFile("QUIVEX.CFG", "C:\\BBS\r\nC:\\BBS\\DROP\r\n100\r\n\r\n");
    EXPECT_EQ(RunLocal(), 0);
    ExpectErrorExitBeforeAnythingOpened();
}

struct SwitchCase {
    const char* label;
    const char* commandTail;
    // Whether the door should run as a local session with this command tail.
    bool local;
};

class CommandLineTest : public DoorTest, public ::testing::WithParamInterface<SwitchCase> {};

// With no drop file present, the two modes end differently: a local session runs on to the
// farewell, while any other stops at the drop file message. Both return 0, so the screen tells
// them apart.
TEST_P(CommandLineTest, TheLocalSwitchStandsAnywhereInEitherCase) {
    WriteStandardConfig();  // and no drop file: only a local session gets past it
    fake.console.Type("Q\r");
    EXPECT_EQ(Run(GetParam().commandTail), 0);
    EXPECT_EQ(Info().localMode, GetParam().local);
    EXPECT_EQ(fake.line.openCalls, 0);
    EXPECT_TRUE(fake.line.sends.empty());
    const std::vector<std::string> rows = ScreenRows();
    ASSERT_FALSE(rows.empty());
    if (GetParam().local) {
        EXPECT_EQ(rows.back(), "Thanks for using Quivex, Returning to");
        // With no drop file to give a time limit, a local session still has 32000 minutes on its
        // clock after the Q.
        EXPECT_EQ(Info().clock.minutesLeft, 32000);
    } else {
        // The whole screen is compared, so nothing else may be shown. The searched directory
        // appears with the backslash added to the configured "C:\BBS\DROP".
        EXPECT_EQ(rows, (std::vector<std::string>{kNoDropFile, "(searched C:\\BBS\\DROP\\)"}));
    }
}

// What counts is a slash directly followed by L, wherever it stands, even inside "X/LY". A blank
// between the two, a backslash or the bare letter does not switch.
INSTANTIATE_TEST_SUITE_P(Tails, CommandLineTest,
                         ::testing::Values(SwitchCase{"UpperCase", "/L", true},
                                           SwitchCase{"LowerCase", "/l", true},
                                           SwitchCase{"InsideAWord", "/local", true},
                                           SwitchCase{"InsideLetters", "X/LY", true},
                                           SwitchCase{"AfterOtherWords", "  -x 12 /l", true},
                                           SwitchCase{"Empty", "", false},
                                           SwitchCase{"LetterAlone", "L", false},
                                           SwitchCase{"Backslash", "\\L", false},
                                           SwitchCase{"BlankBetween", "/ L", false}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(ConfigDoorTest, ConfiguredColoursReachAnAnsiCaller) {
    WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "100", "N", "0", "0", "\x1b[1;37m", "\x1b[1;32m",
                 "\x1b[1;36m", "\x1b[1;35m"});
    WriteDropFile();
    WriteUsers({});
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(fake.line.sends.empty());
    // The message with the board's name has 48 characters; 28 blanks fill it up to 76.
    const std::string farewell =
        "Thanks for using Quivex, Returning to Test Board" + std::string(28, ' ');
    EXPECT_EQ(fake.line.sends.back(), "\x1b[1;35m" + farewell + "\r\n\x1b[0m");
    // The default farewell colour must not appear anywhere in what was sent. The configured
    // "ESC[1;35m" does not contain that sequence, so it cannot upset the search.
    EXPECT_EQ(fake.line.sent.find("\x1b[35m"), std::string::npos);
}

}  // namespace
}  // namespace quivex::testing
