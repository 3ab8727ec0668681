/*
 * Runs door sessions against a fake file system, environment and line, and checks which drop file
 * each session took. Config, files, times and variables go into the fakes before Run, since the
 * choosing happens inside that call; afterwards the tests read Info(), the log or the screen. A
 * file named by the environment wins outright; otherwise the newest in the folder is taken, and
 * among equally new ones the first in the search order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "tests/support/board_samples.h"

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
    // The base set-up comes first, as the config and the typed keys build on it. The Q is in place
    // before Run, so the session finds its input waiting.
    void SetUp() override {
        DoorTest::SetUp();
        WriteStandardConfig();
        fake.line.CallerTypes("Q\r");
    }
    // Stores the lines without setting a written time, so files added this way tie and the search
    // order decides between them.
    void Write(const std::string& dosPath, const std::vector<std::string>& lines) {
        fake.files.AddFile(dosPath, DosLines(lines));
    }
};

// Files written at the same time (as the fake writes every file unless told otherwise).
TEST_F(DropFileChoiceTest, TheFirstFileOfTheSearchOrderIsTakenWhateverItsCase) {
    // CHAIN.TXT goes in first, so the result can't come from the order of writing. Both names are
    // in lower case, while the kind comes back in capitals.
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
    // The value's case differs from that of the stored name, and its folder isn't the one
    // searched, where a TRIBBS.SYS would have been found.
    fake.environment.variables["QUIVEX_DROPFILE"] = "C:\\NODE2\\chain.TXT";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "CHAIN.TXT");
    EXPECT_EQ(Info().caller.securityLevel, 40);
    // 3540 seconds over 60 give 59 minutes.
    EXPECT_EQ(Info().clock.minutesLeft, 59);
    EXPECT_EQ(Info().boardName, "Chain Board");
}

TEST_F(DropFileChoiceTest, TheEnvironmentNamesTheBoardWhateverTheFileSays) {
    Write("C:\\BBS\\DROP\\DOOR32.SYS", kDoor32);
    fake.environment.variables["QUIVEX_BOARD"] = "Sysop's Own";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to Sysop's Own");
}

// ---- Several drop files in the folder: the newest is this call's.

constexpr std::int64_t kSecond = 1'000'000'000;

// A drop file a board left in the folder, and when it was written (nanoseconds since 1970).
struct LeftFile {
    const char* name;
    std::int64_t written;
};

// One folder and the outcome of its search. The files may be given in any order, but passedOver
// has to follow the search order, because the test builds the end of the log line from it.
struct NewestCase {
    const char* label;
    std::vector<LeftFile> files;
    const char* taken;                    // its kind
    std::vector<std::string> passedOver;  // their names, in the order of the search
};

void PrintTo(const NewestCase& c, std::ostream* os) {
    *os << c.label;
}

// Each kind as a board writes it.
const char* SampleOfKind(std::string_view name) {
    // Whole names are compared, in capitals. A name with no branch of its own gets the CHAIN.TXT
    // sample, so a row of another kind needs a branch here.
    return name == "TRIBBS.SYS"   ? "tribbs/TRIBBS.SYS"
           : name == "DOOR32.SYS" ? "enigma/door32.sys"
           : name == "DOOR.SYS"   ? "synchronet/DOOR.SYS"
                                  : "wwiv/chain.txt";
}

class NewestDropFileTest : public DoorTest, public ::testing::WithParamInterface<NewestCase> {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        WriteStandardConfig();
        fake.line.CallerTypes("Q\r");
        // Logged and LoggedAChoice look the log up under this same name, so the three have to
        // agree.
        fake.environment.variables["QUIVEX_LOG"] = "quivex.log";
    }
    void Leave(const LeftFile& file) {
        const std::string path = std::string("C:\\BBS\\DROP\\") + file.name;
        fake.files.AddFile(path, BoardSample(SampleOfKind(file.name)));
        fake.files.SetLastWritten(path, file.written);
    }
    // Whether a line of the log ends with the text; the stamp and the like come before it.
    bool Logged(std::string_view text) {
        // operator[] gives an empty list if nothing was logged, and the search then finds no line.
        const std::vector<std::string>& lines = fake.files.logs["quivex.log"];
        return std::any_of(lines.begin(), lines.end(),
                           [text](const std::string& line) { return line.ends_with(text); });
    }
    bool LoggedAChoice() {
        const std::vector<std::string>& lines = fake.files.logs["quivex.log"];
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("passed over") != std::string::npos;
        });
    }
};

TEST_P(NewestDropFileTest, IsReadAndTheLogNamesTheFilesPassedOver) {
    for (const LeftFile& file : GetParam().files) {
        Leave(file);
    }
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, GetParam().taken);
    // The raw strings keep both backslashes, because the log writes a quoted path with each
    // backslash doubled. For ANanosecondNewer the text is: drop file "C:\\BBS\\DROP\\DOOR.SYS"
    // taken; passed over "C:\\BBS\\DROP\\DOOR32.SYS".
    std::string choice =
        std::string(R"(drop file "C:\\BBS\\DROP\\)") + GetParam().taken + "\" taken; passed over";
    for (std::size_t i = 0; i < GetParam().passedOver.size(); ++i) {
        choice += std::string(i == 0 ? " " : ", ") + R"("C:\\BBS\\DROP\\)" +
                  GetParam().passedOver[i] + "\"";
    }
    EXPECT_TRUE(Logged(choice)) << ::testing::PrintToString(fake.files.logs["quivex.log"]);
}

// The times matter only relative to each other. In the last row three files share 200 seconds and
// TRIBBS.SYS has 100, so being first in the order doesn't help it, and DOOR32.SYS wins the tie
// although CHAIN.TXT was added first.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewestDropFileTest,
    ::testing::Values(
        // Synchronet leaves an earlier call's TRIBBS.SYS beside this call's DOOR32.SYS.
        NewestCase{"AnEarlierCallsFileFirstInTheOrder",
                   {{"TRIBBS.SYS", 100 * kSecond}, {"DOOR32.SYS", 200 * kSecond}},
                   "DOOR32.SYS",
                   {"TRIBBS.SYS"}},
        NewestCase{"TheNewestFirstInTheOrder",
                   {{"TRIBBS.SYS", 300 * kSecond}, {"DOOR32.SYS", 200 * kSecond}},
                   "TRIBBS.SYS",
                   {"DOOR32.SYS"}},
        NewestCase{"TheNewestLastInTheOrder",
                   {{"TRIBBS.SYS", 100 * kSecond},
                    {"DOOR32.SYS", 100 * kSecond},
                    {"CHAIN.TXT", 101 * kSecond}},
                   "CHAIN.TXT",
                   {"TRIBBS.SYS", "DOOR32.SYS"}},
        NewestCase{"ANanosecondNewer",
                   {{"DOOR32.SYS", 200 * kSecond}, {"DOOR.SYS", 200 * kSecond + 1}},
                   "DOOR.SYS",
                   {"DOOR32.SYS"}},
        // Of files written at the same time, the first of the order.
        NewestCase{"EquallyNewTheFirstInTheOrder",
                   {{"CHAIN.TXT", 200 * kSecond},
                    {"DOOR.SYS", 200 * kSecond},
                    {"DOOR32.SYS", 200 * kSecond},
                    {"TRIBBS.SYS", 100 * kSecond}},
                   "DOOR32.SYS",
                   {"TRIBBS.SYS", "DOOR.SYS", "CHAIN.TXT"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(NewestDropFileTest, AFolderWithOneDropFileLogsNoChoice) {
    Leave({"DOOR32.SYS", 100 * kSecond});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "DOOR32.SYS");
    EXPECT_FALSE(LoggedAChoice());
}

TEST_F(NewestDropFileTest, TheFileTheEnvironmentNamesIsReadWhateverIsNewer) {
    Leave({"TRIBBS.SYS", 100 * kSecond});
    Leave({"DOOR32.SYS", 200 * kSecond});
    // Names the older file, where a search would take DOOR32.SYS. No choice is logged, since the
    // variable leaves nothing to choose.
    fake.environment.variables["QUIVEX_DROPFILE"] = "C:\\BBS\\DROP\\TRIBBS.SYS";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Info().dropFileKind, "TRIBBS.SYS");
    EXPECT_FALSE(LoggedAChoice());
}

struct MissingCase {
    const char* label;
    const char* dropFileVariable;  // nullptr: not set
    // The sysop's rows: the stop, and the folder searched when it was a search.
    std::vector<std::string> shown;
};

class MissingDropFileTest : public DoorTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDropFileTest, StopsNamingWhatItLookedFor) {
    WriteStandardConfig();
    // A file of no known kind, there both for the search to skip and for the last row to name.
    fake.files.AddFile("C:\\BBS\\DROP\\NOTES.TXT", "not a drop file\r\n");
    if (GetParam().dropFileVariable != nullptr) {
        fake.environment.variables["QUIVEX_DROPFILE"] = GetParam().dropFileVariable;
    }
    // The stop still returns 0, so the rows on the screen are what tells it from a finished
    // session, along with a line that was not opened.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ScreenRows(), GetParam().shown);
    EXPECT_EQ(fake.line.openCalls, 0);
}

// The last row's file does exist, yet it gives the same message as a missing one. Only the failed
// search adds a row naming the folder.
INSTANTIATE_TEST_SUITE_P(Cases, MissingDropFileTest,
                         ::testing::Values(MissingCase{"NoneInTheFolder",
                                                       nullptr,
                                                       {kNoDropFile, "(searched C:\\BBS\\DROP\\)"}},
                                           MissingCase{"NamedButMissing",
                                                       "C:\\NODE9\\DOOR.SYS",
                                                       {"I can't find C:\\NODE9\\DOOR.SYS!"}},
                                           MissingCase{"NamedOfNoKnownKind",
                                                       "C:\\BBS\\DROP\\NOTES.TXT",
                                                       {"I can't find C:\\BBS\\DROP\\NOTES.TXT!"}}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex::testing
