// quivex-users import: each board's user base, written from one table of users, made into the
// users file, checked field by field and searched through the real door.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_samples.h"
#include "tests/support/pty_harness.h"
#include "tests/support/user_base_writers.h"
#include "tests/support/users_tool.h"
#include "text/cp437.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// Room for each text in the record, its NUL not counted.
constexpr std::size_t kNameRoom = 46;
// kLongHandle has 60 characters, so on a board that keeps it whole the record still cuts it by
// five.
constexpr std::size_t kAliasRoom = 55;
// kLongCity has 67 characters; cut to 61 it ends in "An", the first two letters of Anglesey.
constexpr std::size_t kCityRoom = 61;

// A time zone far from UTC: no date may move with the zone the import runs in.
constexpr char kFarTimeZone[] = "TZ=XST-14";

// Keeps the level for ENiGMA beside the user, because that board's level does not come from the
// level in the user itself: Jon Smith is 90 elsewhere and 100 there.
struct TableUser {
    BaseUser user;
    int enigmaLevel;  // as ENiGMA derives it from the user's number and groups
};

// The three texts are 63, 60 and 67 characters long, each longer than the record's room of 46, 55
// and 61, so the cuts are tested even where a board keeps more. The name cut to 46 ends in the
// space after "Worthington", so that space belongs to the expected value.
const std::string kLongName = "Bartholomew Maximilian Fitzgerald-Worthington of Little Snoring";
const std::string kLongHandle = "TheLongestHandleThatAnyBoardHasEverLetAUserChooseForHimself!";
const std::string kLongCity = "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch Anglesey";

// Eight users, two of them deleted and one locked out: the tests' counts of 6 written, 2 left out
// and 1 marked out rest on this. One deleted user stands in the middle and one at the end, so a
// wrongly kept one shows up as a shift or as a record too many.
const std::vector<TableUser> kTable = {
    // The first user is ENiGMA's root, a sysop by number.
    {{"Jon Smith", "Smitty", "Dallas", "TX", CallTime{2026, 3, 13, 9, 15, 0}, 90, {}}, 100},
    // Code page 437 letters; a call late in the evening, the next day already in UTC.
    {{"Greta M\x81ller",
      "Gr\x84tel",
      "Z\x81rich",
      "",
      CallTime{1999, 12, 31, 23, 30, 0},
      20,
      {"users"}},
     30},
    {{"Dead Dan", "Gone", "Nowhere", "NV", CallTime{2001, 1, 1}, 10, {"users"}, true}, 0},
    {{"Lock Tite",
      "Locky",
      "Austin",
      "TX",
      CallTime{2024, 2, 29, 0, 0, 2},
      50,
      {"users"},
      false,
      true},
     30},
    {{kLongName, kLongHandle, kLongCity, "WA", CallTime{2010, 10, 10}, 99, {"sysops", "users"}},
     100},
    {{"Nev Ercalled", "Newbie", "El Paso", "TX", std::nullopt, 5, {}}, 10},
    // No real name: the handle stands in for it.
    {{"", "Shadow", "", "", CallTime{2000, 1, 1, 0, 0, 0}, 0, {"users"}}, 30},
    {{"Last Deleted", "Bye", "Waco", "TX", CallTime{2002, 2, 2}, 10, {}, true}, 0},
};

std::vector<BaseUser> BaseUsersOf(const std::vector<TableUser>& table) {
    std::vector<BaseUser> users;
    for (const TableUser& row : table) {
        users.push_back(row.user);
    }
    return users;
}

// A width of 0 means no limit, not an empty text. The count is in bytes, which are characters in
// code page 437, and a text shorter than the width comes back whole.
std::string Cut(const std::string& text, std::size_t width) {
    return width == 0 ? text : text.substr(0, width);
}

// What the board keeps of the city: WWIV its city and state apart, the others one text.
std::string BoardCity(UserBaseFormat format, const BaseUser& user) {
    const std::size_t width = FactsOf(format).widths.city;
    // Here the joined text is cut, so a long city can push the state out.
    if (format != UserBaseFormat::kWwiv) {
        return Cut(LocationOf(user), width);
    }
    // Works on a copy and cuts the city before the state is joined on, so the state outlives a
    // city that is too long.
    BaseUser kept = user;
    kept.city = Cut(user.city, width);
    return LocationOf(kept);
}

// The record's values for a user: the board's own cuts, then the record's.
TestUser ExpectedRecord(UserBaseFormat format, const TableUser& row) {
    const BaseUser& user = row.user;
    const BoardWidths& widths = FactsOf(format).widths;
    // The board's cut comes before the choice between name and handle, so a handle that stands in
    // for a missing name has been shortened as the board would shorten it.
    const std::string realName = Cut(user.realName, widths.realName);
    const std::string handle = Cut(user.handle, widths.handle);
    TestUser expected;
    // After two cuts the smaller width decides. Shadow, who has no real name, ends up with the
    // same text as name and alias.
    expected.name = Cut(realName.empty() ? handle : realName, kNameRoom);
    expected.alias = Cut(handle, kAliasRoom);
    expected.city = Cut(BoardCity(format, user), kCityRoom);
    // Month, day and year, so 31 December 1999 is expected as 12-31-99; a user who never called
    // has an empty text.
    expected.lastCall = user.lastCall ? TwoDigits(user.lastCall->month) + "-" +
                                            TwoDigits(user.lastCall->day) + "-" +
                                            TwoDigits(user.lastCall->year)
                                      : "";
    // ENiGMA's level comes from the table's separate column, the other boards' from the user.
    expected.level =
        static_cast<std::int16_t>(format == UserBaseFormat::kEnigma ? row.enigmaLevel : user.level);
    // Maximus NG keeps no locked-out mark.
    expected.outFlag = user.locked && format != UserBaseFormat::kMaximus ? 1 : 0;
    return expected;
}

std::vector<TestUser> ExpectedRecords(UserBaseFormat format, const std::vector<TableUser>& table) {
    std::vector<TestUser> records;
    for (const TableUser& row : table) {
        // Deleted users are skipped without leaving a gap, so the record after Greta's is Lock
        // Tite's.
        if (!row.user.deleted) {
            records.push_back(ExpectedRecord(format, row));
        }
    }
    return records;
}

void ExpectRecords(const std::string& usersFile, const std::vector<TestUser>& expected) {
    // Stops here on a wrong size, since the loop below cuts the file at fixed steps and substr
    // throws when its start lies past the end. The ASSERT leaves this helper, not the calling
    // test.
    ASSERT_EQ(usersFile.size(), expected.size() * kRecordSize);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Adds the record's number, counted from 1, to each failure in this round of the loop.
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const std::string bytes = usersFile.substr(i * kRecordSize, kRecordSize);
        UserRecord record;
        std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
        const TestUser& user = expected[i];
        // The fields are compared one at a time before the whole record, so a failure names the
        // field that differs.
        EXPECT_EQ(FieldText(record, kNamePos), user.name);
        EXPECT_EQ(FieldText(record, kAliasPos), user.alias);
        EXPECT_EQ(FieldText(record, kCityPos), user.city);
        EXPECT_EQ(FieldText(record, kLastCallPos), user.lastCall);
        EXPECT_EQ(SecLevel(record), user.level);
        EXPECT_EQ(IsOut(record), user.outFlag != 0);
        // Deleted users are left out and not carried over as deleted records, so this mark must be
        // clear throughout.
        EXPECT_FALSE(IsDel(record));
        // Every byte that no field holds is 0.
        EXPECT_TRUE(SameBytes(RecordBytes(user), bytes));
    }
}

class ImportTest : public UsersToolTest, public ::testing::WithParamInterface<UserBaseFormat> {
protected:
    const FormatFacts& Facts() const { return FactsOf(GetParam()); }

    ToolRun Import(const std::string& kind, const std::string& source,
                   const std::string& usersFile = "USERS.DAT") const {
        // The kind stands unquoted so that it can carry an option, as in "-q wwiv", while the two
        // paths are quoted. In POSIX notation XST-14 is 14 hours ahead of UTC, so a date wrongly
        // converted from UTC to local time would move on by a day for any call after 10:00.
        return Tool("import " + kind + " '" + source + "' '" + usersFile + "'", kFarTimeZone);
    }
};

std::string FormatName(const ::testing::TestParamInfo<UserBaseFormat>& info) {
    return FactsOf(info.param).label;
}

TEST_P(ImportTest, EveryUserButTheDeletedIsARecordInTheBasesOrder) {
    // The whole table goes to the writer, deleted users included; which of them the base then
    // holds depends on the format.
    WriteUserBase(GetParam(), PathOf(Facts().fileName), BaseUsersOf(kTable));

    const ToolRun run = Import(Facts().kind, Facts().fileName);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectRecords(Contents("USERS.DAT"), ExpectedRecords(GetParam(), kTable));
    // ENiGMA removes deleted users, Maximus NG marks nobody out.
    const bool enigma = GetParam() == UserBaseFormat::kEnigma;
    const bool maximus = GetParam() == UserBaseFormat::kMaximus;
    // The whole line is compared, so the counts, the names and the wording are all pinned. For
    // ENiGMA the deleted count is 0 because its base no longer holds those users for the import to
    // count.
    EXPECT_EQ(run.output, "6 users written to USERS.DAT from " + std::string(Facts().fileName) +
                              " (" + Facts().kind + "); " + (enigma ? "0" : "2") +
                              " deleted left out, " + (maximus ? "0" : "1") + " marked out\n");
    // This second run writes over the USERS.DAT of the first, so it covers an existing destination
    // too.
    EXPECT_EQ(Import("-q " + std::string(Facts().kind), Facts().fileName).output, "")
        << "-q says nothing";
}

TEST_P(ImportTest, AutoTellsTheKindByTheBoardsFileName) {
    WriteUserBase(GetParam(), PathOf(Facts().fileName), BaseUsersOf(kTable));
    // The run with the kind spelled out gives the reference file. That its records are right is
    // the previous test's concern; here the two results have to agree byte for byte.
    ASSERT_EQ(Import(Facts().kind, Facts().fileName, "NAMED.DAT").exitCode, 0);

    const ToolRun run = Import("auto", Facts().fileName);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(SameBytes(Contents("NAMED.DAT"), Contents("USERS.DAT")));
}

// Under a name of the sysop's own, the content tells a database and a user.tab; the other
// layouts are bare records, which only their names tell apart.
TEST_P(ImportTest, AutoTellsDatabasesAndUserTabByContentAndAsksForTheKindOtherwise) {
    // "members" is no board's file name, so the name cannot help and the content has to decide.
    WriteUserBase(GetParam(), PathOf("members"), BaseUsersOf(kTable));
    // An earlier file makes a refusal visible: it has to keep these bytes, while a successful
    // import replaces them.
    folder.WriteFile("USERS.DAT", "as it was");

    const ToolRun run = Import("auto", "members");

    const bool toldByContent = GetParam() == UserBaseFormat::kSynchronetTab ||
                               GetParam() == UserBaseFormat::kEnigma ||
                               GetParam() == UserBaseFormat::kMaximus;
    if (toldByContent) {
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ExpectRecords(Contents("USERS.DAT"), ExpectedRecords(GetParam(), kTable));
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("members: neither its name nor its content tells"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(Contents("USERS.DAT"), "as it was");
    }
}

// The glyphs the sysop's screen shows for a record's code page 437 text.
std::string Shown(const std::string& bytes) {
    std::string shown;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as \x81 is negative and would index before the table;
        // the cast makes it 129.
        shown += kCp437Glyphs[static_cast<unsigned char>(byte)];
    }
    return shown;
}

TEST_P(ImportTest, TheDoorListsTheImportedUsersAsTheBoardHasThem) {
    TempBoard board;
    board.WriteStandardConfig();
    WriteUserBase(GetParam(), board.Folder() / Facts().fileName, BaseUsersOf(kTable));
    // The import does not create the destination's folder, so MWORK has to be there first.
    fs::create_directory(board.Folder() / "MWORK");
    const ToolRun run = Import(Facts().kind, (board.Folder() / Facts().fileName).string(),
                               (board.Folder() / "MWORK" / "USERS.DAT").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    PtySession session({.folder = board.Folder(), .args = {"/L"}});
    // Keys sent before the door has switched the terminal to raw mode would still be echoed and
    // translated by the terminal.
    ASSERT_TRUE(session.WaitForRawKeyboard()) << session.Dump();
    // The comparison below needs a query that matches every record, down to Shadow, whose level is
    // 0 on five of the formats.
    session.Type("#0+\r");

    // Header on row 2, where the query was typed, then every user from the file's last record to
    // its first, then the prompt.
    const std::vector<TestUser> expected = ExpectedRecords(GetParam(), kTable);
    // With six records the users fill rows 3 to 8 and the prompt stands on row 9.
    const int promptRow = 3 + static_cast<int>(expected.size());
    // The prompt is drawn last, so once it is there the rows above it are complete and can be
    // read.
    ASSERT_TRUE(session.WaitUntil([promptRow](const TerminalScreen& screen) {
        return screen.RowText(promptRow).starts_with(kLongPrompt);
    })) << session.Dump();
    EXPECT_EQ(session.Screen().RowText(2), kColumnHeader);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Counts upward from the prompt: record 1 (i = 0) is on row 8 and record 6 (i = 5) on row
        // 3.
        const int row = promptRow - 1 - static_cast<int>(i);
        EXPECT_EQ(session.Screen().RowText(row), Shown(ResultLineOf(expected[i])))
            << "row " << row << "\n"
            << session.Dump();
    }
    // Quitting through the prompt and checking for exit 0 shows that the door ended normally after
    // listing the imported file.
    session.Type("q\r");
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
}

// The user base each board's samples hold (tests/boards, the fuzzers' seeds too): the table's
// first three users (the third deleted), one locked out (a sysop on ENiGMA) and one without a
// real name who never called (in no group on ENiGMA).
const std::vector<TableUser> kSampleTable = {kTable[0],
                                             kTable[1],
                                             kTable[2],
                                             {kTable[3].user, 100},
                                             {{"", "Shadow", "", "", std::nullopt, 0, {}}, 10}};

const char* SampleOf(UserBaseFormat format) {
    // Without a default label a compiler can warn when a new format has no sample here.
    switch (format) {
        case UserBaseFormat::kSynchronetTab:
            return "synchronet/user.tab";
        case UserBaseFormat::kSynchronetDat:
            return "synchronet/user.dat";
        case UserBaseFormat::kWwiv:
            return "wwiv/user.lst";
        case UserBaseFormat::kEnigma:
            return "enigma/user.sqlite3";
        case UserBaseFormat::kMystic:
            return "mystic/users.dat";
        case UserBaseFormat::kMaximus:
            return "maximus/user.db";
    }
    // Reached just for a value that none of the cases names; it gives the function a result on
    // every path.
    return "";
}

TEST_P(ImportTest, TheBoardsSampleUserBaseGivesItsUsers) {
    // Imports a copy under the board's own file name, so the shared sample stays out of the run's
    // reach.
    fs::copy_file(BoardSamplePath(SampleOf(GetParam())), PathOf(Facts().fileName));

    const ToolRun run = Import(Facts().kind, Facts().fileName);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectRecords(Contents("USERS.DAT"), ExpectedRecords(GetParam(), kSampleTable));
}

// ---- letters beyond ASCII, as each board writes them ------------------------------------------

// A user as the board stores the texts, and the code page 437 texts of the record made of them.
struct StoredAndRecord {
    BaseUser stored;
    std::string name;
    std::string alias;
    std::string city;
};

// For texts already in code page 437: the same bytes are stored and expected, so any conversion of
// them would show.
StoredAndRecord Kept(const std::string& name, const std::string& alias, const std::string& city) {
    return {{name, alias, city, "", std::nullopt, 10, {}}, name, alias, city};
}

StoredAndRecord FromUtf8(const std::string& name, const std::string& alias, const std::string& city,
                         const std::string& cp437Name, const std::string& cp437Alias,
                         const std::string& cp437City) {
    BaseUser stored{name, alias, city, "", std::nullopt, 10, {}};
    // Tells the base writer that these texts are UTF-8; the three cp437 arguments are what the
    // record has to hold.
    stored.utf8 = true;
    return {stored, cp437Name, cp437Alias, cp437City};
}

// Code page 437 boards keep their bytes; ENiGMA's UTF-8 becomes code page 437, a letter that it
// lacks its base letter; Mystic and Maximus NG may hold either, told apart user by user.
std::vector<StoredAndRecord> LettersAsStored(UserBaseFormat format) {
    const StoredAndRecord greta = Kept("Greta M\x81ller", "Gr\x84tel", "Z\x81rich");
    const StoredAndRecord zoe =
        FromUtf8("Zoë Kowalski", "Zoë", "Kraków", "Zo\x89 Kowalski", "Zo\x89", "Krak\xA2w");
    switch (format) {
        case UserBaseFormat::kEnigma:
            // Code page 437 has ó as \xA2 but no Ł, Ż, ł or ć, so "Żółć" has to come out as
            // "Z\xA2lc", with one letter kept and three reduced to their base letters.
            return {zoe, FromUtf8("Łukasz Żółć", "Øystein", "Šibenik", "Lukasz Z\xA2lc", "Oystein",
                                  "Sibenik")};
        case UserBaseFormat::kMystic:
        case UserBaseFormat::kMaximus:
            // One base holds a UTF-8 user and a code page 437 user, so a single decision for the
            // whole file would spoil one of them.
            return {zoe, greta};
        default:
            // Covers both Synchronet layouts and WWIV. Zoe is written here with the code page's
            // own bytes, and those have to come through unchanged.
            return {greta, Kept("Zo\x89 Kowalski", "Zo\x89", "Krak\xA2w")};
    }
}

TEST_P(ImportTest, LettersBeyondAsciiAsTheBoardWritesThemBecomeCodePage437) {
    const std::vector<StoredAndRecord> rows = LettersAsStored(GetParam());
    std::vector<BaseUser> stored;
    std::vector<TestUser> expected;
    for (const StoredAndRecord& row : rows) {
        // Stored users and expected records are filled in step, so record n belongs to row n.
        stored.push_back(row.stored);
        TestUser record;
        record.name = row.name;
        record.alias = row.alias;
        record.city = row.city;
        record.lastCall = "";
        // ENiGMA's first user is its sysop by number.
        record.level = GetParam() == UserBaseFormat::kEnigma && expected.empty() ? 100 : 10;
        // The push comes last because the level above depends on expected being empty, which holds
        // for the first row alone.
        expected.push_back(record);
    }
    WriteUserBase(GetParam(), PathOf(Facts().fileName), stored);

    const ToolRun run = Import(Facts().kind, Facts().fileName);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectRecords(Contents("USERS.DAT"), expected);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImportTest, ::testing::ValuesIn(kAllFormats), FormatName);

// ---- SQLite bases the board has open ---------------------------------------------------------

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A suite name of its own lets these tests run for the two SQLite formats alone, while the helpers
// of ImportTest stay available.
class ImportOpenDatabaseTest : public ImportTest {};

TEST_P(ImportOpenDatabaseTest, ReadsTheUsersInTheWalWhileTheBoardWritesAndChangesNothing) {
    const std::string database = Facts().fileName;
    const std::string wal = database + "-wal";
    // Held by pointer so that the board's connection stays open through the first import and can
    // be closed at a chosen moment later.
    auto board =
        std::make_unique<OpenSqliteBase>(GetParam(), PathOf(database), BaseUsersOf(kTable));
    // If the writer had left no -wal file, the rest would pass without testing what it is meant
    // to, so this is asserted first.
    ASSERT_TRUE(fs::exists(PathOf(wal)));
    const std::string databaseBefore = Contents(database);
    const std::string walBefore = Contents(wal);

    ToolRun run = Import(Facts().kind, database);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The users still waiting in the -wal file have to be among the records; reading the main file
    // alone would miss them.
    ExpectRecords(Contents("USERS.DAT"), ExpectedRecords(GetParam(), kTable));
    EXPECT_TRUE(SameBytes(databaseBefore, Contents(database)));
    EXPECT_TRUE(SameBytes(walBefore, Contents(wal)));

    // The board closes the database: its -wal and -shm files go, and the import makes none.
    board.reset();
    // Removed so that the next records are certain to come from the second import, and so that the
    // listing taken next does not include it.
    fs::remove(PathOf("USERS.DAT"));
    const std::set<std::string> filesBefore = FilesIn(folder.Folder());
    // Read again because closing a database in WAL mode moves the pending pages into the main
    // file, so the bytes taken earlier no longer serve for comparison.
    const std::string closedDatabase = Contents(database);

    // Opening a database in WAL mode normally makes -wal and -shm files again, even just to read
    // it; the listing below would show any left behind.
    run = Import(Facts().kind, database);

    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectRecords(Contents("USERS.DAT"), ExpectedRecords(GetParam(), kTable));
    EXPECT_TRUE(SameBytes(closedDatabase, Contents(database)));
    std::set<std::string> filesAfter = FilesIn(folder.Folder());
    // The users file is the one name the import may add, so it is taken out before the sets are
    // compared.
    filesAfter.erase("USERS.DAT");
    EXPECT_EQ(filesAfter, filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImportOpenDatabaseTest,
                         ::testing::Values(UserBaseFormat::kEnigma, UserBaseFormat::kMaximus),
                         FormatName);

// ---- sources the import refuses ---------------------------------------------------------------

struct BadSource {
    const char* label;
    const char* kind;
    std::string source;                     // as given to the tool, in the folder
    std::function<void(TempBoard&)> write;  // the source into the folder
    std::string why;                        // the message, after the source's name
};

// 999 characters and the line feed make one user.tab line of 1000 bytes.
std::string TabLine(char fill) {
    return std::string(999, fill) + "\n";
}

// Each row's reason is compared as text, so the numbers in it have to follow from what the row
// writes. The short tab file is one line of 1000 bytes and 8 more, which gives 1008. 1537 is one
// byte more than a Mystic record. The last row's 3072 bytes are three WWIV records and also two
// Mystic ones, so the size cannot decide between them.
const BadSource kBadSources[] = {
    {"TabLineWithALineFeedInside", "synchronet", "user.tab",
     [](TempBoard& t) {
         t.WriteFile("user.tab",
                     TabLine('\t') + std::string(500, 'x') + "\n" + std::string(499, 'x') + "\n");
     },
     ": line 2 is not 999 characters and a line feed"},
    {"TabFileEndingInsideALine", "synchronet", "user.tab",
     [](TempBoard& t) { t.WriteFile("user.tab", TabLine('\t') + "1\tSHORT\n"); },
     ": its size, 1008 bytes, is not a whole number of user.tab lines"},
    {"UserDatNotOfWholeRecords", "synchronet", "user.dat",
     [](TempBoard& t) { t.WriteFile("user.dat", std::string(900, '\x03')); },
     ": its size, 900 bytes, is not a whole number of 834-byte user.dat records"},
    {"UserLstNotOfWholeRecords", "wwiv", "user.lst",
     [](TempBoard& t) { t.WriteFile("user.lst", std::string(3000, '\0')); },
     ": its size, 3000 bytes, is not a whole number of 1024-byte user.lst records"},
    {"UsersDatNotOfWholeRecords", "mystic", "users.dat",
     [](TempBoard& t) { t.WriteFile("users.dat", std::string(1537, '\0')); },
     ": its size, 1537 bytes, is not a whole number of 1536-byte users.dat records"},
    {"MaximusDatabaseGivenAsEnigma", "enigma", "user.db",
     [](TempBoard& t) {
         // A genuine database of another board opens without trouble, so the refusal has to come
         // from its tables. The names differ by one letter: "user" for ENiGMA, "users" for
         // Maximus.
         WriteUserBase(UserBaseFormat::kMaximus, t.Folder() / "user.db", BaseUsersOf(kTable));
     },
     ": has no table \"user\": not an ENiGMA user base"},
    {"EnigmaDatabaseGivenAsMaximus", "maximus", "user.sqlite3",
     [](TempBoard& t) {
         WriteUserBase(UserBaseFormat::kEnigma, t.Folder() / "user.sqlite3", BaseUsersOf(kTable));
     },
     ": has no table \"users\": not a Maximus user base"},
    {"FlatFileGivenAsADatabase", "enigma", "user.lst",
     [](TempBoard& t) {
         WriteUserBase(UserBaseFormat::kWwiv, t.Folder() / "user.lst", BaseUsersOf(kTable));
     },
     ": is not an SQLite database"},
    {"Missing", "auto", "user.tab", [](TempBoard&) {}, ": no such file"},
    {"AFolder", "mystic", "users.dat",
     [](TempBoard& t) { fs::create_directory(t.Folder() / "users.dat"); }, ": is not a file"},
    {"DatabaseOfNoBoard", "auto", "user.db",
     [](TempBoard& t) {
         // The database is valid but has just a config table, so being SQLite is not enough to be
         // taken for a board's base.
         WriteSqliteDatabase(t.Folder() / "user.db", "CREATE TABLE config (name, value)");
     },
     ": is an SQLite database without the tables"},
    {"NeitherNameNorContentTell", "auto", "members.bin",
     [](TempBoard& t) { t.WriteFile("members.bin", std::string(3072, '\0')); },
     ": neither its name nor its content tells which board's user base it is"},
};

class ImportRefusal : public UsersToolTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(ImportRefusal, SaysWhichFileIsWrongAndWhyAndLeavesTheUsersFileAsItWas) {
    GetParam().write(folder);
    folder.WriteFile("USERS.DAT", "as it was");
    // Listed after the source and the old users file are in place, so that anything new later on
    // comes from the tool.
    const std::set<std::string> filesBefore = FilesIn(folder.Folder());

    const ToolRun run =
        Tool("import " + std::string(GetParam().kind) + " " + GetParam().source + " USERS.DAT");

    EXPECT_EQ(run.exitCode, 1);
    // The source's name and the reason have to stand together, which shows that the message blames
    // the source and not the destination.
    EXPECT_NE(run.errors.find(GetParam().source + GetParam().why), std::string::npos) << run.errors;
    EXPECT_EQ(Contents("USERS.DAT"), "as it was");
    EXPECT_EQ(FilesIn(folder.Folder()), filesBefore) << "nothing is left beside it";
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportRefusal, ::testing::ValuesIn(kBadSources),
                         [](const auto& source) { return std::string(source.param.label); });

TEST_F(UsersToolTest, ImportRefusesAKindItDoesNotKnow) {
    // The source is a good base, so the unknown kind is the one thing left to refuse.
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), BaseUsersOf(kTable));
    const ToolRun run = Tool("import telegard user.lst USERS.DAT");
    // A wrong word on the command line ends with 2, while a source or destination that fails ends
    // with 1 in the other tests.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("\"telegard\" is no kind of user base"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(PathOf("USERS.DAT")));
}

TEST_F(UsersToolTest, ImportIntoAFolderThatIsNotThereSaysSo) {
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), BaseUsersOf(kTable));
    const ToolRun run = Tool("import wwiv user.lst NOFOLDER/USERS.DAT");
    EXPECT_EQ(run.exitCode, 1);
    // The full stop belongs to the expected text: the tool first creates a file named after the
    // destination with a token and .new added, and the token cannot be foretold.
    EXPECT_NE(run.errors.find("cannot create NOFOLDER/USERS.DAT."), std::string::npos)
        << run.errors;
    // The system's own text for the error, which tells the sysop that the folder is what is
    // missing.
    EXPECT_NE(run.errors.find("No such file or directory"), std::string::npos) << run.errors;
}

TEST_F(UsersToolTest, TheNewUsersFileKeepsTheOldOnesPermissions) {
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), BaseUsersOf(kTable));
    folder.WriteFile("USERS.DAT", "as it was");
    // Mode 0640, set explicitly so that the result does not depend on the umask the test runs
    // under.
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(PathOf("USERS.DAT"), kept);

    ASSERT_EQ(Tool("import wwiv user.lst USERS.DAT").exitCode, 0);

    EXPECT_EQ(fs::status(PathOf("USERS.DAT")).permissions(), kept);
    // Shows that the import did write the file; without this the permissions could match because
    // nothing had happened.
    EXPECT_NE(Contents("USERS.DAT"), "as it was");
}

// ---- imports while doors read ----------------------------------------------------------------

std::vector<BaseUser> ManyUsers(int count, const std::string& prefix) {
    std::vector<BaseUser> users;
    for (int i = 0; i < count; ++i) {
        // Everything derives from i and the prefix, so each call with the same arguments gives the
        // same base. Months run from 1 to 12 and days from 1 to 28, which are valid dates in every
        // month.
        users.push_back({prefix + " User " + std::to_string(i),
                         prefix + std::to_string(i),
                         "Town " + std::to_string(i % 97),
                         "TX",
                         CallTime{2025, 1 + i % 12, 1 + i % 28},
                         i % 100,
                         {}});
    }
    return users;
}

// Two nodes' imports, of two boards' bases of different sizes, run at once again and again while
// a door reads the users file: every import succeeds, and every read finds the file as it was
// or as one import made it, whole.
TEST_F(UsersToolTest, ImportsAtOnceAllSucceedAndAReaderOnlyEverSeesWholeFiles) {
    // 3000 and 5000 records make users files of 768,000 and 1,280,000 bytes, so a half-written
    // file or a mixture of the two is neither one nor the other.
    WriteUserBase(UserBaseFormat::kMystic, PathOf("users.dat"), ManyUsers(3000, "Mystic"));
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), ManyUsers(5000, "Wwiv"));
    // These two runs, made one after the other, give the complete files against which every later
    // read is compared.
    ASSERT_EQ(Tool("import mystic users.dat FROM-MYSTIC.DAT").exitCode, 0);
    ASSERT_EQ(Tool("import wwiv user.lst FROM-WWIV.DAT").exitCode, 0);
    // The old text is allowed as well, since the reader starts before any import has finished.
    const std::set<std::string> wholeFiles = {"as it was", Contents("FROM-MYSTIC.DAT"),
                                              Contents("FROM-WWIV.DAT")};
    folder.WriteFile("USERS.DAT", "as it was");
    const std::set<std::string> filesBefore = FilesIn(folder.Folder());

    // Atomic because the main thread clears it while the reader polls it. The two counters can be
    // plain integers: the main thread looks at them after the join.
    std::atomic<bool> importing = true;
    int reads = 0;
    int partialReads = 0;
    std::thread door([&] {
        while (importing) {
            ++reads;
            // The whole content is looked up, so an empty, shortened or mixed read counts as
            // partial.
            partialReads += wholeFiles.count(Contents("USERS.DAT")) == 1 ? 0 : 1;
        }
    });
    const std::string tool = std::string("'") + QUIVEX_USERS_TOOL + "'";
    // Eight rounds start two imports each in the background, 16 in all. Each process number is
    // kept and waited for by itself, because a bare wait would return 0 whatever the imports did.
    // The exit code is the number that failed.
    std::string script = "cd '" + folder.Folder().string() +
                         "' && pids=; for i in 1 2 3 4 5 6 7 8; do " + tool +
                         " import mystic users.dat USERS.DAT & pids=\"$pids $!\"; " + tool +
                         " import wwiv user.lst USERS.DAT & pids=\"$pids $!\"; done; failed=0; "
                         "for p in $pids; do wait $p || failed=$((failed + 1)); done; exit $failed";
    const ToolRun run = Shell(script);
    // Cleared whatever the imports returned, and with no ASSERT between the thread's start and its
    // join: leaving the test early would destroy a joinable thread, which ends the program.
    importing = false;
    door.join();

    EXPECT_EQ(run.exitCode, 0) << run.exitCode << " imports failed: " << run.output;
    EXPECT_EQ(partialReads, 0) << "of " << reads << " reads";
    // Which import finishes last is open, so either result is right, but the old text no longer
    // is.
    EXPECT_TRUE(Contents("USERS.DAT") == Contents("FROM-MYSTIC.DAT") ||
                Contents("USERS.DAT") == Contents("FROM-WWIV.DAT"));
    // Sixteen imports that each make a new file of their own must leave none of them behind.
    EXPECT_EQ(FilesIn(folder.Folder()), filesBefore);
}

}  // namespace
}  // namespace quivex::testing
