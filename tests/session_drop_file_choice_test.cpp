#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/door_fixture.h"

namespace quivex::testing {
namespace {

// An ENiGMA-style DOOR32.SYS: a socket, the board's name on line 4, level 30, 546 minutes.
const std::vector<std::string> kDoor32 = {"2",   "-1", "115200", "Door Board", "7", "Ann Real",
                                          "ann", "30", "546",    "1",          "3"};
// A WWIV-style CHAIN.TXT: level 40, remote, 3540 seconds, board "Chain Board".
std::vector<std::string> ChainLines() {
    std::vector<std::string> lines(37, "0");
    lines[1] = "HANDLE";
    lines[2] = "Real Name";
    lines[10] = "40";
    lines[13] = "1";
    lines[14] = "1";
    lines[15] = "    3540.00";
    lines[19] = "38400";
    lines[20] = "1";
    lines[21] = "Chain Board";
    return lines;
}

class DropFileChoiceTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        WriteStandardConfig();
        fake.line.CallerTypes("Q\r");
    }
    void Write(const std::string& dosPath, const std::vector<std::string>& lines) {
        fake.files.AddFile(dosPath, DosLines(lines));
    }
};

TEST_F(DropFileChoiceTest, TheFirstFileOfTheSearchOrderIsTakenWhateverItsCase) {
    Write("C:\\BBS\\DROP\\chain.txt", ChainLines());
    Write("C:\\BBS\\DROP\\door32.sys", kDoor32);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "DOOR32.SYS");
    EXPECT_EQ(Info().boardName, "Door Board");
    EXPECT_EQ(Info().caller.securityLevel, 30);
    EXPECT_EQ(Info().clock.minutesLeft, 546);
    EXPECT_EQ(Info().caller.callerAlias, "ann");
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to Door Board");
}

TEST_F(DropFileChoiceTest, TribbsSysComesBeforeEveryOtherKind) {
    WriteDropFile();
    Write("C:\\BBS\\DROP\\DOOR32.SYS", kDoor32);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "TRIBBS.SYS");
    EXPECT_EQ(Info().boardName, "Test Board");
}

TEST_F(DropFileChoiceTest, TheEnvironmentNamesTheFileAndItsKindByItsName) {
    WriteDropFile();
    Write("C:\\NODE2\\CHAIN.TXT", ChainLines());
    fake.environment.variables["QUIVEX_DROPFILE"] = "C:\\NODE2\\chain.TXT";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "CHAIN.TXT");
    EXPECT_EQ(Info().caller.securityLevel, 40);
    EXPECT_EQ(Info().clock.minutesLeft, 59);
    EXPECT_EQ(Info().boardName, "Chain Board");
}

TEST_F(DropFileChoiceTest, TheEnvironmentNamesTheBoardWhateverTheFileSays) {
    Write("C:\\BBS\\DROP\\DOOR32.SYS", kDoor32);
    fake.environment.variables["QUIVEX_BOARD"] = "Sysop's Own";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to Sysop's Own");
}

struct MissingCase {
    const char* label;
    const char* dropFileVariable;  // nullptr: not set
    std::string shown;
};

class MissingDropFileTest : public DoorTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDropFileTest, StopsNamingWhatItLookedFor) {
    WriteStandardConfig();
    fake.files.AddFile("C:\\BBS\\DROP\\NOTES.TXT", "not a drop file\r\n");
    if (GetParam().dropFileVariable != nullptr) {
        fake.environment.variables["QUIVEX_DROPFILE"] = GetParam().dropFileVariable;
    }
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ScreenRows(), std::vector<std::string>{GetParam().shown});
    EXPECT_EQ(fake.line.openCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingDropFileTest,
                         ::testing::Values(MissingCase{"NoneInTheFolder", nullptr, kNoDropFile},
                                           MissingCase{"NamedButMissing", "C:\\NODE9\\DOOR.SYS",
                                                       "I can't find C:\\NODE9\\DOOR.SYS!"},
                                           MissingCase{"NamedOfNoKnownKind",
                                                       "C:\\BBS\\DROP\\NOTES.TXT",
                                                       "I can't find C:\\BBS\\DROP\\NOTES.TXT!"}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex::testing
