/*
 * Tests write the bytes of a users file into a fake file system, open it, and check what is read
 * back: the record count, text fields, the signed level and the status flags. The first tests
 * drive UsersFile directly; the field tests build single records in memory and open no file. The
 * last group runs the whole door with its file services wrapped, so that a test can see which
 * files were opened and which of them were created. Two points run through the tests: the record
 * count is fixed at opening, while record contents are read from the file as it stands at that
 * moment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "search/users_file.h"
#include "session/session.h"
#include "state/session_info.h"
#include "support/door_fixture.h"
#include "tests/support/fake_platform.h"
#include "text/run_time_error.h"

namespace quivex::testing {
namespace {

// This is the main directory "C:\BBS\" followed by "MWORK\USERS.DAT". The tests that open with
// another main directory spell out their own path.
constexpr char kUsersPath[] = "C:\\BBS\\MWORK\\USERS.DAT";

// The users file opened on its own, over the fake file system.
class UsersFileTest : public ::testing::Test {
protected:
    // Declared before users, and so destroyed after it, because the opened file works through
    // fake.files.
    platform::fake::FakePlatform fake;
    UsersFile users;

    // Only the folder is made, not the file, so a test can open with no users file there and see
    // it created.
    void SetUp() override { fake.files.AddFolder("C:\\BBS\\MWORK"); }
    // The open file refers to the fakes, so it must go before they do.
    void TearDown() override { users.CloseUsersFile(); }

    void OpenUsersFile(const std::string& mainDir) { users.OpenUsersFile(fake.files, mainDir); }
    // The bytes go in before the opening because the count is taken then; a record added
    // afterwards would not be counted.
    void OpenWith(std::string bytes) {
        fake.files.AddFile(kUsersPath, std::move(bytes));
        OpenUsersFile("C:\\BBS\\");
    }
    std::int32_t RecordCount() const { return users.RecordCount(); }
    // The record as it is now; reading one the file no longer holds fails the test here.
    const UserRecord& ReadRecord(std::int32_t n) {
        // Null stands for a record that was counted at opening but has since been cut off. A
        // number above the count is another matter: users.ReadRecord throws RunTimeError for it,
        // and that passes through here unchanged.
        const UserRecord* record = users.ReadRecord(n);
        if (record == nullptr) {
            throw std::out_of_range("record " + std::to_string(n) + " is no longer in the file");
        }
        // The reference leads to storage that users keeps, so take a copy if the record must
        // outlast the next read.
        return *record;
    }
};

// A record whose bytes are given position by position (counted from 1); the rest is NUL.
UserRecord RecordOf(std::initializer_list<std::pair<int, std::string>> pieces,
                    std::uint8_t fill = 0) {
    // Fills the record first and then lays the pieces over it, so a later piece wins where two
    // overlap. Position 48 becomes index 47. The checked at() throws if a piece runs past the
    // record's end. To place a NUL, pass std::string(1, '\0'), since a plain "\0" literal converts
    // to an empty string and writes nothing.
    UserRecord record;
    record.bytes.fill(fill);
    for (const auto& [position, text] : pieces) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            record.bytes.at(static_cast<std::size_t>(position - 1) + i) =
                static_cast<std::uint8_t>(text[i]);
        }
    }
    return record;
}

class RecordCountTest : public UsersFileTest, public ::testing::WithParamInterface<int> {};

// Integer division drops an unfinished record at the end: 255 bytes count as 0 records, 511 as 1,
// 513 and 700 as 2, and 76800 as 300.
TEST_P(RecordCountTest, IsTheLengthInWholeRecords) {
    OpenWith(std::string(static_cast<std::size_t>(GetParam()), 'x'));
    EXPECT_EQ(RecordCount(), GetParam() / 256);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordCountTest,
                         ::testing::Values(0, 255, 256, 511, 513, 700, 256 * 300));

// A signed 16-bit number ends at 32767, so record 32768 is the first it cannot hold, and 40000
// would wrap to a negative count. The marked names sit at (n - 1) * kRecordSize; the rest of the
// file is NUL, which ends each name after its four characters.
TEST_F(UsersFileTest, CountsAndReadsBeyondThe16BitRange) {
    constexpr std::int32_t kRecords = 40000;
    std::string bytes(static_cast<std::size_t>(kRecords) * kRecordSize, '\0');
    bytes.replace(static_cast<std::size_t>(kRecords - 1) * kRecordSize, 4, "LAST");
    bytes.replace(static_cast<std::size_t>(32768 - 1) * kRecordSize, 4, "2^15");
    OpenWith(std::move(bytes));
    EXPECT_EQ(RecordCount(), kRecords);
    EXPECT_EQ(FieldText(ReadRecord(kRecords), kNamePos), "LAST");
    EXPECT_EQ(FieldText(ReadRecord(32768), kNamePos), "2^15");
}

TEST_F(UsersFileTest, RecordNIsTheNthRunOf256Bytes) {
    // The seven bytes of "partial" do not fill a record, so the count stays at 3.
    OpenWith(UsersFileBytes({TestUser{"ONE"}, TestUser{"TWO"}, TestUser{"THREE"}}) + "partial");
    ASSERT_EQ(RecordCount(), 3);
    EXPECT_EQ(FieldText(ReadRecord(1), kNamePos), "ONE");
    EXPECT_EQ(FieldText(ReadRecord(2), kNamePos), "TWO");
    EXPECT_EQ(FieldText(ReadRecord(3), kNamePos), "THREE");
    // Compares all the bytes of record 3 with a one-record file, so a shift that left the name
    // readable would still be noticed.
    const std::string third = UsersFileBytes({TestUser{"THREE"}});
    const UserRecord record = ReadRecord(3);
    EXPECT_EQ(std::string(record.bytes.begin(), record.bytes.end()), third);
}

TEST_F(UsersFileTest, ARecordIsReadAsItIsWhenAskedFor) {
    OpenWith(UsersFileBytes({TestUser{"ALICE"}, TestUser{"BOB"}}));
    EXPECT_EQ(FieldText(ReadRecord(2), kNamePos), "BOB");
    // A reference to the fake's own bytes: changes made through it are seen by the file that is
    // already open.
    std::string& live = fake.files.Contents(kUsersPath);
    live.replace(kRecordSize, 5, std::string("CAROL\0", 6));
    EXPECT_EQ(FieldText(ReadRecord(2), kNamePos), "CAROL");
    // A record added later is not counted.
    live += UsersFileBytes({TestUser{"DAVE"}});
    EXPECT_EQ(RecordCount(), 2);
    // The bound is the count taken at opening, not the present length, so asking for record 3 is a
    // run-time error even though more bytes are there now.
    EXPECT_THROW(ReadRecord(3), RunTimeError);
}

TEST_F(UsersFileTest, RecordsTheFileNoLongerHoldsAreMissingNotAFailure) {
    OpenWith(UsersFileBytes({TestUser{"ONE"}, TestUser{"TWO"}, TestUser{"THREE"}}));
    // Leaves 356 bytes: record 1 whole, 100 bytes of record 2 and nothing of record 3. A record
    // held only in part is treated like one that is gone, hence null for both.
    fake.files.Contents(kUsersPath).resize(kRecordSize + 100);  // cut short by another node
    EXPECT_EQ(users.ReadRecord(3), nullptr);
    EXPECT_EQ(users.ReadRecord(2), nullptr);
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_NE(users.ReadRecord(1), nullptr);
    EXPECT_EQ(FieldText(*users.ReadRecord(1), kNamePos), "ONE");
}

// A walk's block holds the records asked for as the file holds them at the read: changed ones
// as they are now, and of a file cut short only those it still holds.
TEST_F(UsersFileTest, AWalksBlockHoldsTheRecordsAsTheFileHoldsThemNow) {
    // Each record gets its own number in its name, so a block read from the wrong offset shows up
    // as a wrong name and not just a wrong count.
    std::vector<TestUser> many(3000, TestUser{"NOBODY"});
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i].name = "USER " + std::to_string(i + 1);
    }
    OpenWith(UsersFileBytes(many));
    RecordBlock room(1024);
    // Both ends of the range are included. The names are copied into strings because the next call
    // reads into the same room.
    const auto names = [&](std::int32_t first, std::int32_t last) {
        std::vector<std::string> held;
        for (const UserRecord& record : users.ReadRecords(room, first, last)) {
            held.emplace_back(FieldText(record, kNamePos));
        }
        return held;
    };
    // 1977 to 3000 is 3000 - 1977 + 1 = 1024 records, which fills the room exactly.
    EXPECT_EQ(names(1977, 3000).size(), 1024u);
    EXPECT_EQ(names(1, 3).size(), 3u);
    EXPECT_EQ(names(2999, 3000), (std::vector<std::string>{"USER 2999", "USER 3000"}));
    // The six bytes replace "USER 3" and leave "000" behind them. The NUL among the six ends the
    // name before those leftovers.
    fake.files.Contents(kUsersPath).replace((3000 - 1) * kRecordSize, 6, std::string("NEW 3\0", 6));
    EXPECT_EQ(names(2999, 3000), (std::vector<std::string>{"USER 2999", "NEW 3"}));
    fake.files.Contents(kUsersPath).resize(1000 * kRecordSize);  // cut short by another node
    // Only 1000 records remain, so the asked range is trimmed to 999 and 1000. A range wholly past
    // the end, as in the next check, gives an empty block and no error, since its numbers are
    // still within the count of 3000.
    EXPECT_EQ(names(999, 1500), (std::vector<std::string>{"USER 999", "USER 1000"}));
    EXPECT_TRUE(names(1001, 2000).empty());
}

// The first piece of a walk reads into the block that ReadRecord keeps: ReadRecord then reads
// the file afresh rather than give what the walk left there.
TEST_F(UsersFileTest, AWalkInTheFirstRoomLeavesReadRecordNothingStale) {
    std::vector<TestUser> many(3000, TestUser{"NOBODY"});
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i].name = "USER " + std::to_string(i + 1);
    }
    OpenWith(UsersFileBytes(many));
    EXPECT_EQ(FieldText(ReadRecord(1000), kNamePos), "USER 1000");
    // The returned records are not needed, only the overwriting of the room. Record 999 lies next
    // to the record 1000 read before, so a block still taken to hold that neighbourhood would give
    // a name from the walk instead.
    users.ReadRecords(users.WalkRoom(), 2001, 3000);
    EXPECT_EQ(FieldText(ReadRecord(999), kNamePos), "USER 999");
}

// Opening creates the file at once, with no header or first record: its length is zero and so is
// the count.
TEST_F(UsersFileTest, AMissingFileIsCreatedEmpty) {
    OpenUsersFile("C:\\BBS\\");
    EXPECT_EQ(RecordCount(), 0);
    ASSERT_TRUE(fake.files.Exists(kUsersPath));
    EXPECT_EQ(fake.files.Contents(kUsersPath), "");
}

// Here the main directory itself does not exist, not just MWORK below it. The kind of exception is
// left open; what counts is that opening fails and leaves no file behind.
TEST_F(UsersFileTest, AMissingFolderCannotBeOpened) {
    EXPECT_ANY_THROW(OpenUsersFile("C:\\ELSEWHERE\\"));
    EXPECT_FALSE(fake.files.Exists("C:\\ELSEWHERE\\MWORK\\USERS.DAT"));
}

struct FieldCase {
    const char* label;
    UserRecord record;
    // Counted from 1, as in RecordOf.
    int position;
    std::optional<std::string> text;  // none: the field has no NUL to end it
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.label;
}

class FieldTextTest : public ::testing::TestWithParam<FieldCase> {};

// FieldText knows only where a field starts, not how wide it is: the next NUL ends it, even when
// that lies in a later field. With no NUL up to the end of the record it throws.
TEST_P(FieldTextTest, RunsFromItsPositionToTheNextNul) {
    const FieldCase& c = GetParam();
    if (c.text) {
        EXPECT_EQ(FieldText(c.record, c.position), *c.text);
    } else {
        EXPECT_THROW(FieldText(c.record, c.position), RunTimeError);
    }
}

const std::string kSixtyBytes(60, 'N');
// The Ns fill positions 1 to 60 and DALLAS 61 to 66, with a NUL at 67. The name therefore runs
// through all 66 characters, while the city, starting at 48, gets 60 - 48 + 1 = 13 Ns and then
// DALLAS.
const UserRecord kNameIntoCity = RecordOf({{1, kSixtyBytes + "DALLAS"}});
// The name is the nine bytes before the NUL. The city and alias start after it and find no other,
// so reading them must fail and not turn back to the start of the record.
const UserRecord kNulOnlyAt10 = RecordOf({{10, std::string(1, '\0')}}, 'z');
// The last byte can still end a field: the alias takes positions 201 to 255, which is 55
// characters.
const UserRecord kNulOnlyAt256 = RecordOf({{256, std::string(1, '\0')}}, 'z');

INSTANTIATE_TEST_SUITE_P(
    Records, FieldTextTest,
    ::testing::Values(
        FieldCase{"Name", RecordOf({{1, "ALICE"}}), kNamePos, "ALICE"},
        FieldCase{"EmptyName", RecordOf({{2, "LICE"}}), kNamePos, ""},
        FieldCase{"City", RecordOf({{48, "DALLAS, TX"}}), kCityPos, "DALLAS, TX"},
        FieldCase{"LastCall", RecordOf({{110, "12-01-26"}}), kLastCallPos, "12-01-26"},
        FieldCase{"Alias", RecordOf({{201, " Bob "}}), kAliasPos, " Bob "},
        FieldCase{"EmptyAlias", RecordOf({{202, "ob"}}), kAliasPos, ""},
        FieldCase{"BytesTakenAsTheyStand", RecordOf({{1, "Ren\xe9\x01\xff"}}), kNamePos,
                  "Ren\xe9\x01\xff"},
        FieldCase{"NameRunsIntoTheCity", kNameIntoCity, kNamePos, kSixtyBytes + "DALLAS"},
        FieldCase{"CityStartsInsideTheName", kNameIntoCity, kCityPos,
                  std::string(13, 'N') + "DALLAS"},
        FieldCase{"NulBeforeTheFieldDoesNotEndIt", kNulOnlyAt10, kNamePos, std::string(9, 'z')},
        FieldCase{"NoNulAtOrAfterTheCity", kNulOnlyAt10, kCityPos, std::nullopt},
        FieldCase{"NoNulAtOrAfterTheAlias", kNulOnlyAt10, kAliasPos, std::nullopt},
        FieldCase{"NulInTheLastByte", kNulOnlyAt256, kAliasPos, std::string(55, 'z')},
        FieldCase{"NoNulAnywhere", RecordOf({}, 'z'), kNamePos, std::nullopt}),
    [](const auto& param) { return std::string(param.param.label); });

struct LevelCase {
    const char* label;
    // The low byte stands first in the record: 0x01 then 0x02 is 1 + 2 * 256 = 513, and 0x00 then
    // 0x80 is -32768.
    std::uint8_t low;
    std::uint8_t high;
    std::int16_t level;
    const char* text;
};

class SecLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SecLevelTest, IsSignedLittleEndianWithItsText) {
    const LevelCase& c = GetParam();
    // The bytes around the level are 0xAA, not zero, so reading one byte too early or too late
    // changes the result.
    UserRecord record = RecordOf({}, 0xAA);
    record.bytes[133] = c.low;
    record.bytes[134] = c.high;
    EXPECT_EQ(SecLevel(record), c.level);
    // The text is the plain decimal form, with a minus sign when negative and no blank before a
    // positive number.
    EXPECT_EQ(SecText(SecLevel(record)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Bytes, SecLevelTest,
                         ::testing::Values(LevelCase{"Hundred", 0x64, 0x00, 100, "100"},
                                           LevelCase{"Zero", 0x00, 0x00, 0, "0"},
                                           LevelCase{"MinusOne", 0xFF, 0xFF, -1, "-1"},
                                           LevelCase{"Smallest", 0x00, 0x80, -32768, "-32768"},
                                           LevelCase{"Largest", 0xFF, 0x7F, 32767, "32767"},
                                           LevelCase{"HighByteCounts", 0x01, 0x02, 513, "513"}),
                         [](const auto& param) { return std::string(param.param.label); });

struct FlagCase {
    const char* label;
    int position;  // the first byte of the pair
    std::uint8_t first;
    std::uint8_t second;
    bool out;
    bool del;
};

class StatusFlagTest : public ::testing::TestWithParam<FlagCase> {};

// The out flag is the pair at positions 148 and 149, the del flag the pair at 150 and 151. Any
// nonzero byte in a pair sets it, such as 0x80 in the first. Both flags are checked each time, so
// one pair leaking into the other's flag is caught.
TEST_P(StatusFlagTest, IsSetByEitherByteOfItsPair) {
    const FlagCase& c = GetParam();
    UserRecord record = RecordOf({});
    record.bytes[static_cast<std::size_t>(c.position - 1)] = c.first;
    record.bytes[static_cast<std::size_t>(c.position)] = c.second;
    EXPECT_EQ(IsOut(record), c.out);
    EXPECT_EQ(IsDel(record), c.del);
}

// The last two cases fill the bytes that border the pairs: position 147 just before, and 152 and
// 153 just after. Neither flag may react.
INSTANTIATE_TEST_SUITE_P(
    Bytes, StatusFlagTest,
    ::testing::Values(FlagCase{"OutClear", 148, 0x00, 0x00, false, false},
                      FlagCase{"OutHighByte", 148, 0x00, 0x01, true, false},
                      FlagCase{"OutLowByte", 148, 0x01, 0x00, true, false},
                      FlagCase{"DelHighByte", 150, 0x00, 0x01, false, true},
                      FlagCase{"DelLowByte", 150, 0x80, 0x00, false, true},
                      FlagCase{"ByteBeforeOutIgnored", 146, 0x00, 0xFF, false, false},
                      FlagCase{"ByteAfterDelIgnored", 152, 0xFF, 0xFF, false, false}),
    [](const auto& param) { return std::string(param.param.label); });

// Counts every file the door opens, and which of them were not there before.
class WatchedFiles : public platform::FileServices {
public:
    // Keeps a reference only, so the fake files must outlive this object.
    explicit WatchedFiles(platform::fake::FakeFiles& files) : files_(files) {}

    // Looking for a file or asking its time does not open it, so these two calls are passed on
    // without being noted.
    bool FindOrdinaryFile(std::string_view dosPath) override {
        return files_.FindOrdinaryFile(dosPath);
    }
    std::optional<std::int64_t> LastWritten(std::string_view dosPath) override {
        return files_.LastWritten(dosPath);
    }
    std::unique_ptr<platform::InputFile> OpenForReading(std::string_view dosPath) override {
        // Noted before the call, so an attempt that fails counts as opened too.
        opened.insert(std::string(dosPath));
        return files_.OpenForReading(dosPath);
    }
    std::unique_ptr<platform::InputFile> OpenRecordFile(std::string_view dosPath) override {
        opened.insert(std::string(dosPath));
        // Must be asked before the opening, because OpenRecordFile can create the file; afterwards
        // a new file could not be told from an old one.
        const bool existed = files_.Exists(dosPath);
        auto file = files_.OpenRecordFile(dosPath);
        if (!existed && files_.Exists(dosPath)) {
            created.insert(std::string(dosPath));
        }
        return file;
    }
    // Passed on unrecorded, so an event log does not appear in the sets the tests compare.
    std::unique_ptr<platform::EventLog> OpenEventLog(std::string_view hostPath) override {
        return files_.OpenEventLog(hostPath);
    }

    // Being a set, it shows which paths were opened but not how often or in what order.
    std::set<std::string> opened;
    std::set<std::string> created;

private:
    platform::fake::FakeFiles& files_;
};

// The whole door with its file services watched.
class UsersFileDoorTest : public DoorTest {
protected:
    // Comes before host, which is built from it; members are initialised in the order they are
    // declared.
    WatchedFiles watched{fake.files};
    platform::Platform host{fake.clock, fake.console,     fake.speaker, watched,
                            fake.line,  fake.environment, fake.workers};

    int RunWatched(std::string_view commandTail) { return RunOn(host, commandTail); }
};

// A local session reads no drop file here, so the configuration and the users file are the only
// two paths opened. Searching a file of no records is not an error: the door goes on to the Q and
// says its normal farewell.
TEST_F(UsersFileDoorTest, AMissingUsersFileIsCreatedEmptyAndIsTheOnlyFileCreated) {
    WriteStandardConfig();
    fake.console.Type("BOBBY\rQ\r");
    EXPECT_EQ(RunWatched("/L"), 0);
    ASSERT_TRUE(fake.files.Exists(kUsersPath));
    EXPECT_EQ(fake.files.Contents(kUsersPath), "");
    EXPECT_EQ(watched.created, std::set<std::string>{kUsersPath});
    EXPECT_EQ(watched.opened, (std::set<std::string>{"QUIVEX.CFG", kUsersPath}));
    EXPECT_EQ(fake.files.openFiles, 0);
    EXPECT_EQ(ScreenRows().back(), "Thanks for using Quivex, Returning to");
}

TEST_F(UsersFileDoorTest, AnExistingUsersFileIsLeftAsItWas) {
    WriteStandardConfig();
    WriteDropFile();
    // The four bytes of "tail" are no whole record. They must survive as well, which the
    // comparison of the full contents below makes certain.
    const std::string users =
        UsersFileBytes({TestUser{"BOBBY SMITH", "BOB", "DALLAS"}, TestUser{"ALICE"}}) + "tail";
    fake.files.AddFile(kUsersPath, users);
    fake.line.CallerTypes("BOBBY\rQ\r");
    EXPECT_EQ(RunWatched(""), 0);
    EXPECT_NE(fake.line.sent.find("BOBBY SMITH"), std::string::npos);
    EXPECT_TRUE(watched.created.empty());
    EXPECT_EQ(fake.files.Contents(kUsersPath), users);
    EXPECT_EQ(fake.files.openFiles, 0);
}

TEST_F(UsersFileDoorTest, ASearchReachesTheFirstOfMoreThan32767Records) {
    WriteStandardConfig();
    std::string users = UsersFileBytes({TestUser{"BOBBY SMITH", "BOB", "DALLAS"}});
    // The match is record 1 of 40001. Records are read from the last down, so the search passes
    // 40000 blank ones before it gets there.
    users += std::string(std::size_t{40000} * kRecordSize, '\0');
    fake.files.AddFile(kUsersPath, users);
    fake.console.Type("BOBBY\rQ\r");
    EXPECT_EQ(RunWatched("/L"), 0);
    EXPECT_NE(fake.console.History().find("BOBBY SMITH"), std::string::npos);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to ");
}

// Another node packs the users file between the door's start and its search: the records the
// file no longer holds are passed over, as records that do not match.
TEST_F(UsersFileDoorTest, ASearchPassesOverRecordsCutOffUnderIt) {
    WriteStandardConfig();
    std::vector<TestUser> many(300, TestUser{"NOBODY"});
    many.front() = TestUser{"BOBBY SMITH"};
    fake.files.AddFile(kUsersPath, UsersFileBytes(many));
    fake.console.Type("BOBBY\rQ\r");
    // The hook fires at the first key, when the file is already open and counted at 300. Records
    // 11 to 300 then vanish, while the match in record 1 stays.
    fake.console.onFirstKey = [this] { fake.files.Contents(kUsersPath).resize(10 * kRecordSize); };
    EXPECT_EQ(RunWatched("/L"), 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to ");
    EXPECT_NE(fake.console.History().find("BOBBY SMITH"), std::string::npos);
}

// C:\OTHER exists and only MWORK below it does not, so the door makes that folder and carries on
// to a normal farewell.
TEST_F(UsersFileDoorTest, AMissingMworkFolderIsMadeWithTheEmptyUsersFile) {
    WriteConfig({"C:\\OTHER", "C:\\BBS\\DROP", "100"});
    fake.files.AddFolder("C:\\OTHER");
    WriteDropFile();
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(RunWatched(""), 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to Test Board");
    ASSERT_TRUE(fake.files.Exists("C:\\OTHER\\MWORK\\USERS.DAT"));
    EXPECT_EQ(fake.files.Contents("C:\\OTHER\\MWORK\\USERS.DAT"), "");
    EXPECT_EQ(fake.files.openFiles, 0);
}

// Differs from the test before in that C:\OTHER was never added. The door does not make the main
// directory: it takes the error exit, though the run still returns 0.
TEST_F(UsersFileDoorTest, AMissingMainDirectoryEndsThroughTheErrorExit) {
    WriteConfig({"C:\\OTHER", "C:\\BBS\\DROP", "100"});
    WriteDropFile();
    fake.line.CallerTypes("Q\r");
    EXPECT_EQ(RunWatched(""), 0);
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
    EXPECT_FALSE(fake.files.Exists("C:\\OTHER\\MWORK\\USERS.DAT"));
    EXPECT_TRUE(watched.created.empty());
    // The message has 23 characters, and 53 blanks pad it to 76 columns.
    const std::string line = "Error! Exiting program!" + std::string(53, ' ');
    ASSERT_FALSE(fake.line.sends.empty());
    EXPECT_EQ(fake.line.sends.back(), "\x1b[35m" + line + "\r\n\x1b[0m");
    // The line was already open when the users file failed, so the error exit has to close it, and
    // once only.
    EXPECT_EQ(fake.line.closeCalls, 1);
    EXPECT_EQ(fake.files.openFiles, 0);
}

// ALICE in record 1 would match, but the record of 256 z bytes comes first and has no NUL to end a
// field. The resulting run-time error ends the session, not just that record.
TEST_F(UsersFileDoorTest, ARecordWithoutItsNulEndsASearchThroughTheErrorExit) {
    WriteStandardConfig();
    std::string users = UsersFileBytes({TestUser{"ALICE"}});
    users += std::string(kRecordSize, 'z');  // the last record, read first
    fake.files.AddFile(kUsersPath, users);
    fake.console.Type("ALICE\rQ\r");
    EXPECT_EQ(RunWatched("/L"), 0);
    EXPECT_EQ(Info().exitMessage, "Error! Exiting program!");
    EXPECT_EQ(fake.files.Contents(kUsersPath), users);
}

}  // namespace
}  // namespace quivex::testing
