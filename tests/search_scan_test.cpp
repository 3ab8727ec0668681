#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "search/scan_and_list.h"
#include "state/session_info.h"
#include "support/door_fixture.h"

namespace quivex::testing {
namespace {

constexpr char kHeader[] =
    "   Name                Alias                From                 Last   Sec";

// A local session that types the queries, then quits.
class ScanTest : public DoorTest {
protected:
    std::vector<std::string> Search(const std::vector<TestUser>& users, const std::string& keys) {
        WriteStandardConfig();
        WriteUsers(users);
        fake.console.Type(keys + "q\r");
        EXPECT_EQ(RunLocal(), 0);
        return ListedNames();
    }

    // The names in the first column of every result line ever shown, in order.
    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        std::istringstream history(fake.console.History());
        bool inListing = false;
        for (std::string row; std::getline(history, row);) {
            if (row == kHeader) {
                inListing = true;
            } else if (row.rfind("Enter [", 0) == 0 || row.rfind("More[Y/n]", 0) == 0) {
                inListing = false;
            } else if (inListing) {
                std::string name = row.substr(0, 21);
                name.erase(name.find_last_not_of(' ') + 1);
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST_F(ScanTest, ContainmentListsAndTheFirstEqualKeyEndsTheScan) {
    std::string unreadable = RecordBytes({"SMYTHE"});
    std::fill(unreadable.begin(), unreadable.end(), 'S');  // no NUL: an error if ever visited
    WriteStandardConfig();
    fake.files.AddFile(
        "C:\\BBS\\MWORK\\USERS.DAT",
        unreadable + UsersFileBytes({{"ALAN BAKER"}, {"SCHMIDT"}, {"SMITH JONES"}, {"BOB STONE"}}));
    fake.console.Type("Smith\rq\r");
    RunLocal();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"SMITH JONES", "SCHMIDT"}));
    EXPECT_EQ(Info().exitMessage.rfind("Thanks", 0), 0u);
}

// The file is read from its end a block of 1,024 records at a time, and most records are passed
// over in runs: matches on either side of the blocks' edges, and the first record, are all
// found, and every record counts as read.
TEST_F(ScanTest, FindsMatchesOnEitherSideOfTheEdgesOfTheBlocksRead) {
    std::vector<TestUser> users(3000, TestUser{"NOBODY"});
    const std::vector<std::size_t> matching = {3000, 2999, 1977, 1976, 953, 952, 1};
    std::vector<std::string> expected;
    for (const std::size_t number : matching) {
        users[number - 1].name = "SMITHERSON " + std::to_string(number);
        expected.push_back(users[number - 1].name);
    }
    fake.environment.variables["QUIVEX_LOG"] = "search.log";
    EXPECT_EQ(Search(users, "Smithers\r"), expected);
    const std::vector<std::string>& log = fake.files.logs["search.log"];
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("search \"Smithers\" read 3000 listed 7") != std::string::npos;
    }));
}

// Another node packs the file while a search runs: the records past its new end are passed over
// one by one, across blocks, and the rest are searched as ever.
TEST_F(ScanTest, PassesOverTheRecordsOfBlocksTheFileNoLongerHolds) {
    std::vector<TestUser> users(3000, TestUser{"NOBODY"});
    for (const std::size_t number :
         {std::size_t{2000}, std::size_t{1000}, std::size_t{999}, std::size_t{1}}) {
        users[number - 1].name = "SMITHERSON " + std::to_string(number);
    }
    fake.console.onFirstKey = [this] {
        fake.files.Contents("C:\\BBS\\MWORK\\USERS.DAT").resize(1000 * kRecordSize);
    };
    EXPECT_EQ(Search(users, "Smithers\r"),
              (std::vector<std::string>{"SMITHERSON 1000", "SMITHERSON 999", "SMITHERSON 1"}));
}

TEST_F(ScanTest, ARecordWithoutItsNulEndsThroughTheErrorExit) {
    WriteStandardConfig();
    fake.files.AddFile("C:\\BBS\\MWORK\\USERS.DAT", std::string(256, 'A'));
    fake.console.Type("Smith\r");
    RunLocal();
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
}

TEST_F(ScanTest, ASimilarNameScoringSeventyFiveIsListed) {
    // WIKIMEDIA against WIKIMANIA scores 77; the keys differ and neither contains the other.
    EXPECT_EQ(Search({{"WIKIMANIA"}, {"WIKIPEDIA BOOKS"}}, "wikimedia\r"),
              std::vector<std::string>{"WIKIMANIA"});
}

TEST_F(ScanTest, ATwoLetterCityIsNeverFoundByContainment) {
    EXPECT_EQ(Search({{"A", "a", "NEW YORK, NY"}, {"B", "b", "NY"}, {"C", "c", "ANNEY"}}, "@NY\r"),
              std::vector<std::string>{"C"});  // ANNEY has the key 5 as NY has
}

struct SecurityCase {
    const char* label;
    std::string query;
    std::vector<std::string> listed;
};

class SecurityScanTest : public ScanTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityScanTest, ComparesLevelsAsTextAndAsNumbers) {
    const std::vector<TestUser> users = {
        {"LOWEST", "", "", "", -32768}, {"MINUS ONE", "", "", "", -1},
        {"ZERO", "", "", "", 0},        {"FIFTY", "", "", "", 50},
        {"HUNDRED", "", "", "", 100},   {"ONE FIFTY", "", "", "", 150}};
    EXPECT_EQ(Search(users, GetParam().query + "\r"), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SecurityScanTest,
    ::testing::Values(SecurityCase{"Exact", "#100", {"HUNDRED"}},
                      SecurityCase{"LeadingZeroMatchesNoText", "#0100", {}},
                      SecurityCase{"LeadingZeroOrGreaterIsAbove", "#0100+", {"ONE FIFTY"}},
                      SecurityCase{"LessThanIncludesNegatives",
                                   "#100-",
                                   {"FIFTY", "ZERO", "MINUS ONE", "LOWEST"}},
                      SecurityCase{"NoNumberIsZero", "#abc+", {"ONE FIFTY", "HUNDRED", "FIFTY"}},
                      SecurityCase{"MinusOne", "#-1", {"MINUS ONE"}},
                      SecurityCase{"FractionKeptUnrounded", "#99.5+", {"ONE FIFTY", "HUNDRED"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(ScanTest, StatusColumnShowsOutBeforeDelInEverySearch) {
    const std::vector<TestUser> users = {{"OUT AND DEL", "x", "y", "z", 100, 1, 1},
                                         {"DELETED", "x", "y", "z", 100, 0, 0x0100}};
    Search(users, "#100\r");
    const std::string history = fake.console.History();
    EXPECT_NE(
        history.find("OUT AND DEL          x                    y                    z        Out"),
        std::string::npos);
    EXPECT_NE(
        history.find("DELETED              x                    y                    z        Del"),
        std::string::npos);
}

TEST(ResultLineTest, CutsAndPadsEachColumn) {
    const std::string record =
        RecordBytes({"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "alias", "Dallas, TX", "123456", -32768});
    UserRecord user;
    std::copy(record.begin(), record.end(), user.bytes.begin());
    const std::string line = ResultLine(user);
    EXPECT_EQ(line,
              "ABCDEFGHIJKLMNOPQRSTU"
              "alias                "
              "Dallas, TX           "
              "123456  "
              " -32768");
    EXPECT_EQ(line.size(), 78u);
}

std::vector<TestUser> Matching(int count) {
    std::vector<TestUser> users;
    for (int i = 0; i < count; ++i) {
        users.push_back({"USER " + std::to_string(count - i), "", "", "", 10});
    }
    return users;
}

TEST_F(ScanTest, PausesAfterExactlyTwentyOneLines) {
    Search(Matching(21), "#10\r\r");
    // The pause comes although nothing more matches; going on shows the header alone.
    EXPECT_EQ(ListedNames().size(), 21u);
    EXPECT_EQ(fake.console.RowText(1), kHeader);
    EXPECT_EQ(fake.console.RowText(2).rfind("Enter [", 0), 0u);
}

TEST_F(ScanTest, TheTwentySecondLineFollowsTheHeaderOnAClearedScreen) {
    Search(Matching(22), "#10\ry\r");
    EXPECT_EQ(fake.console.RowText(1), kHeader);
    EXPECT_EQ(fake.console.RowText(2).substr(0, 7), "USER 22");
    EXPECT_EQ(fake.console.RowText(3).rfind("Enter [", 0), 0u);
}

struct PauseAnswerCase {
    const char* label;
    std::string answer;
    bool goesOn;
};

class PauseAnswerTest : public ScanTest, public ::testing::WithParamInterface<PauseAnswerCase> {};

TEST_P(PauseAnswerTest, OnlyAnAnswerStartingWithNStops) {
    const std::vector<std::string> listed =
        Search(Matching(25), "#10\r" + GetParam().answer + "\r");
    EXPECT_EQ(listed.size(), GetParam().goesOn ? 25u : 21u);
}

INSTANTIATE_TEST_SUITE_P(Answers, PauseAnswerTest,
                         ::testing::Values(PauseAnswerCase{"n", "n", false},
                                           PauseAnswerCase{"no", "no", false},
                                           PauseAnswerCase{"N", "N", false},
                                           PauseAnswerCase{"BlankThenNLocally", " n", false},
                                           PauseAnswerCase{"yes", "yes", true},
                                           PauseAnswerCase{"Empty", "", true},
                                           PauseAnswerCase{"x", "x", true}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(DoorTest, ARemoteAnswerStartingWithABlankGoesOn) {
    WriteStandardConfig();
    DropFileValues values;
    values.securityLevel = "100";
    WriteDropFile(values);
    WriteUsers(std::vector<TestUser>(22, TestUser{"SAME NAME", "", "", "", 10}));
    fake.line.CallerTypes("#10\r n\rQ\r");
    Run();
    std::size_t listed = 0;
    for (auto at = fake.line.sent.find("SAME NAME"); at != std::string::npos;
         at = fake.line.sent.find("SAME NAME", at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 22u);
}

// One user's alias must not be a control sequence on another caller's terminal: a clear, a
// window title and a bell become dots for the caller, while the sysop sees every byte's glyph.
TEST_F(DoorTest, ARecordsControlBytesReachTheCallerAsDots) {
    WriteStandardConfig();
    WriteDropFile();
    const std::string bomb = "\x1b[2J\x1b]0;owned\x07\x7f";
    WriteUsers({{"MALLORY", bomb,
                 "\xe1"
                 "BERLIN"}});  // CP437 letters pass unchanged
    fake.line.CallerTypes("mallory\rQ\r");
    Run();
    const std::string& sent = fake.line.sent;
    EXPECT_EQ(sent.find("\x1b]0;"), std::string::npos);
    EXPECT_EQ(sent.find('\x07'), std::string::npos);
    EXPECT_NE(sent.find(".[2J.]0;owned..      \xe1"
                        "BERLIN"),
              std::string::npos);
    EXPECT_NE(fake.console.History().find(bomb), std::string::npos) << "the sysop's glyphs";
}

TEST_F(DoorTest, AnEmptyUsersFileShowsTheHeaderAlone) {
    WriteStandardConfig();
    fake.console.Type("smith\rq\r");
    RunLocal();
    EXPECT_TRUE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT"));
    const std::string history = fake.console.History();
    const auto header = history.find(kHeader);
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(history.substr(header + sizeof(kHeader), 7), "Enter [");
}

}  // namespace
}  // namespace quivex::testing
