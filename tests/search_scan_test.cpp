#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>

#include "search/scan_and_list.h"
#include "state/session_info.h"
#include "support/door_fixture.h"
#include "tests/support/misspelling.h"
#include "tests/support/reference_search.h"

namespace quivex::testing {
namespace {

constexpr char kHeader[] =
    "   Name                Alias                From                 Last   Sec";

// A number in four digits, so that names that differ only in it are of one length.
std::string Numbered(std::size_t number) {
    std::string digits = std::to_string(number);
    return std::string(4 - digits.size(), '0') + digits;
}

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
            } else if (inListing && row != "No matching users found.") {
                std::string name = row.substr(0, 21);
                name.erase(name.find_last_not_of(' ') + 1);
                names.push_back(name);
            }
        }
        return names;
    }
};

// Every record is tested: an equal key no longer ends the scan, and the first record is
// reached (here its missing NUL ends the session through the error exit).
TEST_F(ScanTest, AnEqualKeyDoesNotEndTheScan) {
    std::string unreadable = RecordBytes({"SMYTHE"});
    std::fill(unreadable.begin(), unreadable.end(), 'S');  // no NUL: an error when visited
    WriteStandardConfig();
    fake.files.AddFile(
        "C:\\BBS\\MWORK\\USERS.DAT",
        unreadable + UsersFileBytes({{"ALAN BAKER"}, {"SCHMIDT"}, {"SMITH JONES"}, {"BOB STONE"}}));
    fake.console.Type("Smith\rq\r");
    RunLocal();
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
}

// A text search lists its matches best first: by the score of the query against the whole
// field, equal scores in the scan's order (the last record first). Each record passes on one
// test of its own: an equal key, containment, the score, the words.
TEST_F(ScanTest, ListsTheBestMatchFirst) {
    const std::vector<TestUser> users = {
        {"SMYTH"},          // key 253, score 80, first in the file: last of the 80s
        {"JOHN SMITHERS"},  // contains SMITH, score 55
        {"ALAN BAKER"},     // nothing alike
        {"SMITH"},          // the query itself, score 100
        {"SCHMIDT"},        // key 253, score 66
        {"JANE SMYTH"},     // words: SMYTH scores 80 with SMITH; whole field 53
        {"SMITT"},          // score 80, last in the file: first of the 80s
    };
    EXPECT_EQ(Search(users, "Smith\r"),
              (std::vector<std::string>{"SMITH", "SMITT", "SMYTH", "SCHMIDT", "JOHN SMITHERS",
                                        "JANE SMYTH"}));
}

// How large a file, searched with how many workers, and whether it is walked in pieces: only a
// file of two blocks a piece or more is, with workers started as the session starts.
struct WalkCase {
    std::size_t records;
    std::size_t width;
    bool inPieces;
};

class WalkScanTest : public ScanTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override { fake.workers.width = GetParam().width; }
};

// The file is read from its end a block of 1,024 records at a time, and most records are passed
// over in runs: matches on either side of the blocks' edges, and the first record, are all
// found, and every record counts as read.
TEST_P(WalkScanTest, FindsMatchesOnEitherSideOfTheEdgesOfTheBlocksRead) {
    const std::size_t records = GetParam().records;
    std::vector<TestUser> users(records, TestUser{"NOBODY"});
    std::vector<std::size_t> matching = {records, records - 1};
    for (std::size_t last = records; last > 1024; last -= 1024) {
        matching.insert(matching.end(), {last - 1023, last - 1024});  // a block's edge
    }
    matching.push_back(1);
    std::vector<std::string> expected;
    for (const std::size_t number : matching) {
        users[number - 1].name = "SMITHERSON " + Numbered(number);  // all of the same score
        expected.push_back(users[number - 1].name);
    }
    fake.environment.variables["QUIVEX_LOG"] = "search.log";
    const std::string pauses(expected.size() / 21, '\r');
    EXPECT_EQ(Search(users, "Smithers\r" + pauses), expected);
    const std::vector<std::string>& log = fake.files.logs["search.log"];
    const std::string logged = "search \"Smithers\" read " + std::to_string(records) + " listed " +
                               std::to_string(expected.size());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(logged) != std::string::npos;
    })) << logged;
    EXPECT_EQ(fake.workers.started, GetParam().inPieces);
    EXPECT_EQ(fake.workers.jobs, GetParam().inPieces ? 1u : 0u);
}

// Another node packs the file while a search runs: the records past its new end are passed over,
// across blocks, and the rest are searched as ever.
TEST_P(WalkScanTest, PassesOverTheRecordsOfBlocksTheFileNoLongerHolds) {
    const std::size_t records = GetParam().records;
    std::vector<TestUser> users(records, TestUser{"NOBODY"});
    for (const std::size_t number :
         {records - 1000, std::size_t{1000}, std::size_t{999}, std::size_t{1}}) {
        users[number - 1].name = "SMITHERSON " + Numbered(number);
    }
    fake.console.onFirstKey = [this] {
        fake.files.Contents("C:\\BBS\\MWORK\\USERS.DAT").resize(1000 * kRecordSize);
    };
    EXPECT_EQ(Search(users, "Smithers\r"),
              (std::vector<std::string>{"SMITHERSON 1000", "SMITHERSON 0999", "SMITHERSON 0001"}));
}

// The workers start once the first prompt is up, never during the session's start: by the
// caller's first key they have, and a caller with no time left, sent the farewell instead of a
// prompt, has had none started.
TEST_F(ScanTest, TheWorkersStartOnceTheFirstPromptIsUp) {
    fake.workers.width = 4;
    std::optional<bool> startedAtFirstKey;
    std::optional<bool> promptShownThen;
    fake.console.onFirstKey = [&] {
        startedAtFirstKey = fake.workers.started;
        promptShownThen = fake.console.History().find("Enter [Name]") != std::string::npos;
    };
    Search(std::vector<TestUser>(9000, TestUser{"NOBODY"}), "Smith\r");
    EXPECT_EQ(startedAtFirstKey, true);
    EXPECT_EQ(promptShownThen, true);
}

TEST_F(ScanTest, ACallerWithNoTimeLeftHasNoWorkersStarted) {
    fake.workers.width = 4;
    WriteStandardConfig();
    WriteDropFile({.minutesLeft = "0"});
    WriteUsers(std::vector<TestUser>(9000, TestUser{"NOBODY"}));
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(fake.line.sent.find("Your BBS time has expired!"), std::string::npos);
    EXPECT_FALSE(fake.workers.started);
}

INSTANTIATE_TEST_SUITE_P(Files, WalkScanTest,
                         ::testing::Values(WalkCase{3000, 1, false}, WalkCase{3000, 4, false},
                                           WalkCase{9000, 1, false}, WalkCase{9000, 4, true}));

// A board of users whose names are near one another, and a query near them too.
struct RandomBoard {
    std::vector<TestUser> users;
    std::string query;  // as typed
};

RandomBoard MakeRandomBoard(unsigned seed) {
    static const std::vector<std::string> kWords = {"Smith",
                                                    "Smyth",
                                                    "Jon",
                                                    "John",
                                                    "M\x81ller",
                                                    "Muller",
                                                    "Dallas",
                                                    "Kitty",
                                                    "Zed",
                                                    "Anna",
                                                    "Ann",
                                                    "Schmidt",
                                                    "N\xA4\xA4"
                                                    "ez",
                                                    "Nunez",
                                                    "O'Brien",
                                                    "Bo"};
    std::mt19937 rng(seed);
    const auto word = [&] {
        std::string picked = kWords[rng() % kWords.size()];
        return rng() % 3 == 0 ? Misspelled(picked, 1, rng, "aeiouy") : picked;
    };
    RandomBoard board;
    const bool level = seed % 3 == 0;
    for (int i = 0; i < 400; ++i) {
        std::string name = word();
        if (rng() % 3 != 0) {
            name += (rng() % 4 == 0 ? ", " : " ") + word();
        }
        name.resize(std::min<std::size_t>(name.size(), 20));
        board.users.push_back({name, word(), word(), "01-02-26",
                               static_cast<std::int16_t>(static_cast<int>(rng() % 30) - 5)});
    }
    if (level) {
        const char* const kLevels[] = {"#7", "#07", "#7.0", "#-1", "#10+", "#3-", "#abc+", "#0"};
        board.query = kLevels[rng() % std::size(kLevels)];
    } else {
        const char* const kFlags[] = {"", "", "$", "@"};
        board.query = kFlags[rng() % std::size(kFlags)] + word() +
                      (rng() % 3 == 0 ? " " + word() : std::string());
    }
    return board;
}

// The names the plain reference lists, in its order: a text search by score, the highest first
// and equal scores from the last record to the first; a level search from the last to the first.
std::vector<std::string> ReferenceListing(const RandomBoard& board) {
    const ParsedInput parsed = ParseQuery(board.query, true);
    const SearchQuery& query = parsed.query;
    std::vector<std::pair<int, std::string>> listed;
    for (auto user = board.users.rbegin(); user != board.users.rend(); ++user) {
        if (query.secSearch) {
            if (reference::ReferenceLevelMatches(query.text, query.orGreater, query.lessThan,
                                                 user->level)) {
                listed.emplace_back(0, user->name);
            }
            continue;
        }
        const std::string& field = query.fieldPos == kAliasPos  ? user->alias
                                   : query.fieldPos == kCityPos ? user->city
                                                                : user->name;
        const reference::ReferenceTests tests = reference::ReferenceTextTests(query.text, field);
        if (tests.Any()) {
            listed.emplace_back(tests.scoreValue, user->name);
        }
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> names;
    for (const auto& [score, name] : listed) {
        names.push_back(name);
    }
    return names;
}

class RandomBoardScanTest : public ScanTest, public ::testing::WithParamInterface<unsigned> {};

// The whole scan, sieve, walk, order and pages, against the plain reference.
TEST_P(RandomBoardScanTest, ListsAsThePlainReferenceDoes) {
    const RandomBoard board = MakeRandomBoard(GetParam());
    if (ParseQuery(board.query, true).action != QueryAction::kSearch) {
        GTEST_SKIP() << "no search: " << board.query;
    }
    const std::vector<std::string> expected = ReferenceListing(board);
    const std::string pauses(expected.size() / 21, '\r');
    EXPECT_EQ(Search(board.users, board.query + "\r" + pauses), expected) << board.query;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomBoardScanTest, ::testing::Range(1u, 31u));

// A file of many blocks, walked by four pieces side by side: its random users spread among
// records no query comes near, from the first record to the last.
class PiecesScanTest : public RandomBoardScanTest {
protected:
    void SetUp() override { fake.workers.width = 4; }

    static RandomBoard SpreadOut(RandomBoard board, unsigned seed) {
        std::vector<TestUser> spread(9000, TestUser{"QQQQ", "QQQQ", "QQQQ"});
        std::mt19937 rng(seed);
        spread.front() = board.users[0];
        spread.back() = board.users[1];
        for (std::size_t i = 2; i < board.users.size(); ++i) {
            spread[1 + rng() % (spread.size() - 2)] = board.users[i];
        }
        board.users = std::move(spread);
        return board;
    }
};

TEST_P(PiecesScanTest, ListsAsThePlainReferenceDoes) {
    const RandomBoard board = SpreadOut(MakeRandomBoard(GetParam()), GetParam());
    const std::vector<std::string> expected = ReferenceListing(board);
    const std::string pauses(expected.size() / 21, '\r');
    EXPECT_EQ(Search(board.users, board.query + "\r" + pauses), expected) << board.query;
    // A level search lists as it reads, on one thread.
    const ParsedInput parsed = ParseQuery(board.query, true);
    const bool textSearch = parsed.action == QueryAction::kSearch && !parsed.query.secSearch;
    EXPECT_EQ(fake.workers.jobs, textSearch ? 1u : 0u) << board.query;
}

// The seeds of text searches (MakeRandomBoard makes every third a level search).
INSTANTIATE_TEST_SUITE_P(Seeds, PiecesScanTest,
                         ::testing::Values(1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u, 13u, 14u, 16u, 17u));

// Of two records that fail, the walk in pieces fails as a walk from the end would: on the later
// one, whichever piece met the other first.
TEST_F(ScanTest, InPiecesTheLastRecordThatFailsIsTheOneNamed) {
    fake.workers.width = 4;
    std::vector<TestUser> users(9000, TestUser{"NOBODY"});
    std::string file = UsersFileBytes(users);
    for (const std::size_t number : {std::size_t{1500}, std::size_t{7000}}) {
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>((number - 1) * kRecordSize),
                    kRecordSize, 'S');
    }
    WriteStandardConfig();
    fake.files.AddFile("C:\\BBS\\MWORK\\USERS.DAT", file);
    fake.console.Type("Smith\r");
    RunLocal();
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
    const std::string screen = fake.console.History();
    EXPECT_NE(screen.find("record 7000"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("record 1500"), std::string::npos) << screen;
}

TEST_F(ScanTest, ARecordWithoutItsNulEndsThroughTheErrorExit) {
    WriteStandardConfig();
    fake.files.AddFile("C:\\BBS\\MWORK\\USERS.DAT", std::string(256, 'A'));
    fake.console.Type("Smith\r");
    RunLocal();
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
}

TEST_F(ScanTest, ASimilarNameScoringSeventyFiveIsListed) {
    // WIKIMEDIA against WIKIMANIA scores 77; the keys differ and neither contains the other; WIKI
    // BOOKS scores 42, and neither of its words is like WIKIMEDIA.
    EXPECT_EQ(Search({{"WIKIMANIA"}, {"WIKI BOOKS"}}, "wikimedia\r"),
              std::vector<std::string>{"WIKIMANIA"});
}

TEST_F(ScanTest, ATwoLetterCityIsNeverFoundByContainment) {
    // SUNNYVALE holds NY but is not listed; NEW YORK, NY is, by its word NY, and ANNEY has the
    // key 5 as NY has.
    EXPECT_EQ(Search({{"A", "a", "NEW YORK, NY"},
                      {"B", "b", "NY"},
                      {"C", "c", "ANNEY"},
                      {"D", "d", "SUNNYVALE, CA"}},
                     "@NY\r"),
              (std::vector<std::string>{"B", "C", "A"}));
}

struct SecurityCase {
    const char* label;
    std::string query;
    std::vector<std::string> listed;
};

class SecurityScanTest : public ScanTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityScanTest, ComparesLevelsAsNumbers) {
    const std::vector<TestUser> users = {
        {"LOWEST", "", "", "", -32768}, {"MINUS ONE", "", "", "", -1},
        {"ZERO", "", "", "", 0},        {"FIFTY", "", "", "", 50},
        {"HUNDRED", "", "", "", 100},   {"ONE FIFTY", "", "", "", 150}};
    EXPECT_EQ(Search(users, GetParam().query + "\r"), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SecurityScanTest,
    ::testing::Values(SecurityCase{"Exact", "#100", {"HUNDRED"}},
                      SecurityCase{"OneDigit", "#0", {"ZERO"}},
                      SecurityCase{"LeadingZeroIsTheSameNumber", "#0100", {"HUNDRED"}},
                      SecurityCase{"FractionOfZeroIsTheSameNumber", "#100.0", {"HUNDRED"}},
                      SecurityCase{"HexIsTheSameNumber", "#&H64", {"HUNDRED"}},
                      SecurityCase{"NoNumberEqualsNoLevel", "#abc", {}},
                      SecurityCase{"LeadingZeroOrGreater", "#0100+", {"ONE FIFTY", "HUNDRED"}},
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

// How a remote caller's level search of 45 matches ends, and what the log says of it: its line
// once the listing ends, with the search's own time (the caller's half minute at each pause is
// no part of it) and what cut it short, then the pauses' answers.
struct LoggedSearchCase {
    const char* label;
    std::string answers;  // typed 30 s apart at the pauses, Q after the last
    bool hangsUpAtSecondPause;
    std::vector<std::string> logged;  // the search's line and what follows it
};

class LoggedSearchTest : public DoorTest, public ::testing::WithParamInterface<LoggedSearchCase> {};

TEST_P(LoggedSearchTest, LogsTheSearchWhenItsListingEndsThenItsPauses) {
    const LoggedSearchCase& c = GetParam();
    WriteStandardConfig();
    DropFileValues values;
    values.securityLevel = "100";
    WriteDropFile(values);
    WriteUsers(std::vector<TestUser>(45, TestUser{"SAME NAME", "", "", "", 10}));
    fake.environment.variables["QUIVEX_LOG"] = "search.log";
    const double start = fake.clock.Seconds();
    fake.line.CallerTypes("#10\r", start);
    double at = start;
    for (const char answer : c.answers) {
        at += 30;
        fake.line.CallerTypes(std::string(1, answer) + "\r", at);
    }
    if (c.hangsUpAtSecondPause) {
        fake.line.HangUpAt(at + 30);
    } else {
        fake.line.CallerTypes("Q\r", at + 1);
    }
    Run();
    std::vector<std::string> logged;
    for (const std::string& line : fake.files.logs["search.log"]) {
        const std::size_t search = line.find("search ");
        const std::size_t pause = line.find("pause ");
        const std::size_t end = line.find("end ");
        if (search != std::string::npos) {
            logged.push_back(line.substr(search));
        } else if (pause != std::string::npos) {
            logged.push_back(line.substr(pause));
        } else if (end != std::string::npos) {
            logged.push_back(line.substr(end));
        }
    }
    EXPECT_EQ(logged, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LoggedSearchTest,
    ::testing::Values(
        LoggedSearchCase{"ToTheEnd",
                         "yy",
                         false,
                         {"search \"#10\" read 45 listed 45 in 0 ms", "pause answered \"y\"",
                          "pause answered \"y\"", "end quit"}},
        LoggedSearchCase{"NAtThePause",
                         "yn",
                         false,
                         {"search \"#10\" read 42 listed 42 in 0 ms, cut short by N at a pause",
                          "pause answered \"y\"", "pause answered \"n\"", "end quit"}},
        LoggedSearchCase{"HangUpAtThePause",
                         "y",
                         true,
                         {"search \"#10\" read 42 listed 42 in 0 ms, cut short by the call's end "
                          "at a pause",
                          "pause answered \"y\"", "end carrier lost"}}),
    [](const auto& param) { return std::string(param.param.label); });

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

// A search that lists nobody says so in one line under the header, here on an empty users file.
TEST_F(DoorTest, ASearchThatListsNobodySaysSo) {
    WriteStandardConfig();
    fake.console.Type("smith\rq\r");
    RunLocal();
    EXPECT_TRUE(fake.files.Exists("C:\\BBS\\MWORK\\USERS.DAT"));
    const std::string history = fake.console.History();
    const auto header = history.find(kHeader);
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(history.substr(header + sizeof(kHeader), 32), "No matching users found.\nEnter [");
}

}  // namespace
}  // namespace quivex::testing
