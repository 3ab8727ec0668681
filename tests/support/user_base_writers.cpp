/*
 * Turns one list of users into the user file of the board format a test asks for, so the same
 * people can be written in six layouts. WriteUserBase chooses the way: four formats become
 * fixed-size records, joined by WriteRecords and written in one go, while the other two become
 * SQLite databases whose tables are filled through Insert. Three of the record makers start from a
 * blank of one filler byte and overwrite fields at fixed offsets, so whatever is not put keeps the
 * filler. OpenSqliteBase can also be held by itself, which keeps its connection open.
 */
#include "tests/support/user_base_writers.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "text/cp437.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// Width 0 means no limit. The width counts bytes, not characters, so it could split a multi-byte
// UTF-8 character.
std::string Cut(std::string_view text, std::size_t width) {
    return std::string(width == 0 ? text : text.substr(0, width));
}

// Takes the call time as UTC and counts seconds from 1970: 1970-01-02 00:00:01 gives 86401.
std::int64_t UnixTime(const CallTime& time) {
    using namespace std::chrono;
    const sys_days date{year{time.year} / time.month / time.day};
    return (date.time_since_epoch() + hours{time.hour} + minutes{time.minute} +
            seconds{time.second}) /
           seconds{1};
}

// Packs the years since 1980 above four bits of month and five of day: 2024-03-15 gives 44 << 9 |
// 3 << 5 | 15, which is 0x586F. Years before 1980 have no place in it.
std::uint16_t DosDate(const CallTime& time) {
    return static_cast<std::uint16_t>((time.year - 1980) << 9 | time.month << 5 | time.day);
}

// Five bits hold the seconds, so they are halved and an odd second is lost: 13:45:31 gives 13 <<
// 11 | 45 << 5 | 15, which is 0x6DAF, and reads back as 13:45:30.
std::uint16_t DosTime(const CallTime& time) {
    return static_cast<std::uint16_t>(time.hour << 11 | time.minute << 5 | time.second / 2);
}

// Replaces as many bytes as it puts in, so the record keeps its length as long as the field lies
// inside it. Text reaching past the end would make the record longer and shift those after it.
void PutBytes(std::string& record, std::size_t offset, std::string_view bytes) {
    record.replace(offset, bytes.size(), bytes);
}

// Lowest byte first, whatever the host's own order: 0x1234 in two bytes is stored as 34 12. Bits
// above the given width are dropped.
void PutLittleEndian(std::string& record, std::size_t offset, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        record[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// ---- Synchronet -----------------------------------------------------------------------------

constexpr std::uint32_t kSbbsDeleted = 0x01;
constexpr std::uint32_t kSbbsInactive = 0x40;

// Both states can stand together: a user deleted and locked gets 0x41.
std::uint32_t SbbsMisc(const BaseUser& user) {
    return (user.deleted ? kSbbsDeleted : 0) | (user.locked ? kSbbsInactive : 0);
}

// `digits` is a least width filled with zeros, and 0 asks for no filling: 0x41 gives "41" with 0
// and "00000041" with 8. The buffer holds 16 digits and the ending NUL, so `digits` must not
// exceed 16.
std::string Hex(std::uint64_t value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// 68 fields between TABs, padded with TABs to 999 characters, then a line feed.
std::string SbbsTabLine(const BaseUser& user, std::size_t number) {
    // Fields left unset stay empty but still get their TAB, which keeps the later ones at their
    // index.
    std::vector<std::string> fields(68);
    fields[0] = std::to_string(number);
    fields[1] = user.handle;
    fields[2] = user.realName;
    fields[3] = user.handle.substr(0, 8);
    fields[9] = LocationOf(user);
    fields[16] = Hex(SbbsMisc(user), 0);
    if (user.lastCall) {
        const CallTime& t = *user.lastCall;
        fields[30] = std::to_string(t.year) + TwoDigits(t.month) + TwoDigits(t.day) + "T" +
                     TwoDigits(t.hour) + TwoDigits(t.minute) + TwoDigits(t.second) + "Z";
        fields[31] = fields[30];
    }
    fields[32] = user.lastCall ? "7" : "0";
    fields[47] = "SECRET";
    fields[49] = std::to_string(user.level);
    std::string line;
    for (const std::string& field : fields) {
        line += field + '\t';
    }
    // Resizing cuts as well as pads, so the joined fields must stay within 999 bytes for every one
    // to survive. With the line feed each record is 1000 bytes, and a reader can seek by user
    // number.
    line.resize(999, '\t');
    return line + '\n';
}

// 834 bytes, texts padded with ETX, numbers as text, line ends inside as the board keeps them.
std::string SbbsDatRecord(const BaseUser& user, std::size_t) {
    std::string record(834, '\x03');
    PutBytes(record, 0, Cut(user.handle, 25));
    PutBytes(record, 25, Cut(user.realName, 25));
    PutBytes(record, 276, Cut(LocationOf(user), 30));
    PutBytes(record, 354,
             Hex(user.lastCall ? static_cast<std::uint64_t>(UnixTime(*user.lastCall)) : 0, 8));
    // TwoDigits keeps the last two digits, so 99 is the highest level this record carries whole.
    PutBytes(record, 497, TwoDigits(user.level));
    PutBytes(record, 538, Hex(SbbsMisc(user), 8));
    PutBytes(record, 832, "\r\n");
    return record;
}

// ---- WWIV -----------------------------------------------------------------------------------

std::string WwivRecord(const BaseUser& user, std::size_t) {
    // The zero filler also ends the texts: a handle cut to 30 bytes leaves byte 30 at NUL before
    // the real name begins at 31.
    std::string record(1024, '\0');
    PutBytes(record, 0, Cut(user.handle, 30));
    PutBytes(record, 31, Cut(user.realName, 20));
    PutBytes(record, 116, Cut(user.city, 30));
    PutBytes(record, 147, Cut(user.state, 2));
    if (user.lastCall) {
        const CallTime& t = *user.lastCall;
        // The last call is stored twice, as MM/DD/YY text and as Unix seconds in four bytes.
        // Without a call both places stay zero.
        PutBytes(record, 174,
                 TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + TwoDigits(t.year));
        PutLittleEndian(record, 796, static_cast<std::uint64_t>(UnixTime(t)), 4);
    }
    PutBytes(record, 165, "SECRET");
    record[576] = static_cast<char>((user.deleted ? 0x01 : 0) | (user.locked ? 0x02 : 0));
    // The level has a single byte, so 0 to 255 fits.
    record[584] = static_cast<char>(user.level);
    return record;
}

// ---- Mystic ---------------------------------------------------------------------------------

void PutPascalString(std::string& record, std::size_t offset, std::string_view text,
                     std::size_t width) {
    // The length byte comes first and the text after it, so "Bob" becomes 03 42 6F 62. A field
    // takes `width` + 1 bytes, and the width can be at most 255 for its length to fit.
    const std::string cut = Cut(text, width);
    record[offset] = static_cast<char>(cut.size());
    PutBytes(record, offset + 1, cut);
}

std::string MysticRecord(const BaseUser& user, std::size_t number) {
    std::string record(1536, '\0');
    PutLittleEndian(record, 0, number, 4);
    // Locked is bit 0 and deleted is bit 2, so a user who is both gets 5.
    PutLittleEndian(record, 4, (user.locked ? 0x01U : 0U) | (user.deleted ? 0x04U : 0U), 4);
    PutPascalString(record, 8, user.handle, 30);
    PutPascalString(record, 39, user.realName, 30);
    PutPascalString(record, 70, "SECRET", 15);
    PutPascalString(record, 117, LocationOf(user), 25);
    PutLittleEndian(record, 921, static_cast<std::uint16_t>(user.level), 2);
    if (user.lastCall) {
        // The date goes in the upper half and the time in the lower, so later calls compare as
        // larger numbers: 0x586F and 0x6DAF give 0x586F6DAF.
        const std::uint32_t stamp =
            static_cast<std::uint32_t>(DosDate(*user.lastCall)) << 16 | DosTime(*user.lastCall);
        PutLittleEndian(record, 1044, stamp, 4);
        PutLittleEndian(record, 1048, stamp, 4);
    }
    return record;
}

// `first` goes ahead of the records, and `make` gets user numbers counted from 1. An empty list
// still writes a file, holding just `first`.
template <typename MakeRecord>
void WriteRecords(const fs::path& path, const std::vector<BaseUser>& users, std::string first,
                  MakeRecord make) {
    std::string bytes = std::move(first);
    for (std::size_t i = 0; i < users.size(); ++i) {
        bytes += make(users[i], i + 1);
    }
    WriteBytes(path, bytes);
}

// ---- SQLite ---------------------------------------------------------------------------------

void Check(sqlite3* db, int result, const char* doing) {
    // A step that succeeds returns SQLITE_DONE or SQLITE_ROW, not SQLITE_OK, so all three pass.
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        throw std::runtime_error(std::string(doing) + ": " + sqlite3_errmsg(db));
    }
}

void Exec(sqlite3* db, const char* sql) {
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

// One prepared INSERT, run once per row with its values bound in order.
class Insert {
public:
    // The table must already exist, since preparing resolves its name. The connection is borrowed
    // and must outlive this object: SQLite refuses to close one that still has unfinalized
    // statements.
    Insert(sqlite3* db, const char* sql) : db_(db) {
        Check(db, sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr), sql);
    }
    ~Insert() { sqlite3_finalize(statement_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& Text(std::string_view text) {
        // Parameters count from 1, hence the increment before use. SQLITE_TRANSIENT makes SQLite
        // copy the text, so the binding does not depend on the caller's string.
        sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Insert& Integer(std::int64_t value) {
        sqlite3_bind_int64(statement_, ++bound_, value);
        return *this;
    }
    void Run() {
        Check(db_, sqlite3_step(statement_), "insert");
        // A statement must be reset before it can be bound again. Resetting keeps the old
        // bindings, so each row has to bind every parameter or it repeats the last row's value.
        sqlite3_reset(statement_);
        bound_ = 0;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int bound_ = 0;
};

// The call's hour is written unchanged and labelled as five hours behind UTC, so 20:30 here means
// 01:30 UTC on the next day.
std::string EnigmaTimestamp(const CallTime& t) {
    return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day) + "T" +
           TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second) + ".000-05:00";
}

// Text marked as UTF-8 goes in unchanged; other text is taken as code page 437 and converted
// first.
std::string EnigmaText(const BaseUser& user, std::string_view text) {
    return user.utf8 ? std::string(text) : Utf8OfCp437(text);
}

void FillEnigma(sqlite3* db, const std::vector<BaseUser>& users) {
    Exec(db,
         "CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR NOT NULL, "
         "UNIQUE(user_name));"
         "CREATE TABLE user_property (user_id INTEGER NOT NULL, prop_name VARCHAR NOT NULL, "
         "prop_value VARCHAR, UNIQUE(user_id, prop_name), FOREIGN KEY(user_id) REFERENCES "
         "user(id) ON DELETE CASCADE);"
         "CREATE TABLE user_group_member (group_name VARCHAR NOT NULL, user_id INTEGER NOT NULL, "
         "UNIQUE(group_name, user_id), FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE "
         "CASCADE);");
    Insert account(db, "INSERT INTO user (id, user_name) VALUES (?, ?)");
    Insert property(db, "INSERT INTO user_property VALUES (?, ?, ?)");
    Insert member(db, "INSERT INTO user_group_member VALUES (?, ?)");
    std::int64_t id = 0;
    for (const BaseUser& user : users) {
        if (user.deleted) {
            continue;  // the board removes deleted users with all their rows
        }
        // The id grows only for users who are kept, so with the second of three deleted, the
        // others get 1 and 2. Handles must differ, or the UNIQUE rule makes this throw.
        account.Integer(++id).Text(EnigmaText(user, user.handle)).Run();
        auto put = [&](const char* name, std::string_view value) {
            property.Integer(id).Text(name).Text(value).Run();
        };
        put("real_name", EnigmaText(user, user.realName));
        put("location", EnigmaText(user, LocationOf(user)));
        put("affiliation", "");
        put("email_address", "user" + std::to_string(id) + "@example.org");
        put("birthdate", "1970-01-01T00:00:00.000Z");
        put("account_created", "2020-01-01T00:00:00.000-05:00");
        // Someone who never called has no such row at all, rather than an empty value.
        if (user.lastCall) {
            put("last_login_timestamp", EnigmaTimestamp(*user.lastCall));
        }
        put("login_count", user.lastCall ? "7" : "0");
        // Property values are text, so the number appears with a decimal point for a locked user
        // and without one otherwise.
        put("account_status", user.locked ? "3.0" : "2");
        for (const std::string& group : user.groups) {
            member.Text(group).Integer(id).Run();
        }
    }
}

// Deleted users keep their row here and are marked in `delflag`: 3 for them and 2 for the others.
// Neither the lock nor the groups are written, and texts go in byte for byte without conversion.
void FillMaximus(sqlite3* db, const std::vector<BaseUser>& users) {
    Exec(db,
         "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE UNIQUE, "
         "alias TEXT COLLATE NOCASE, city TEXT, phone TEXT, dataphone TEXT, priv INTEGER, "
         "xkeys INTEGER, times INTEGER, ludate_date INTEGER, ludate_time INTEGER, "
         "date_1stcall_date INTEGER, date_1stcall_time INTEGER, video INTEGER, width INTEGER, "
         "len INTEGER, delflag INTEGER, created_at_unix INTEGER, updated_at_unix INTEGER)");
    Insert row(db,
               "INSERT INTO users (name, alias, city, phone, dataphone, priv, xkeys, times, "
               "ludate_date, ludate_time, date_1stcall_date, date_1stcall_time, video, width, "
               "len, delflag, created_at_unix, updated_at_unix) VALUES (?, ?, ?, '555-1234', "
               "'', ?, 0, ?, ?, ?, ?, ?, 1, 80, 25, ?, 1577836800, 1577836800)");
    for (const BaseUser& user : users) {
        const std::int64_t date = user.lastCall ? DosDate(*user.lastCall) : 0;
        const std::int64_t time = user.lastCall ? DosTime(*user.lastCall) : 0;
        // Names must be unique without regard to ASCII case, so two users with an empty name would
        // collide; the handle stands in for a missing one.
        row.Text(user.realName.empty() ? user.handle : user.realName)
            .Text(user.handle)
            .Text(LocationOf(user))
            .Integer(user.level)
            .Integer(user.lastCall ? 7 : 0)
            .Integer(date)
            .Integer(time)
            .Integer(date)
            .Integer(time)
            .Integer((user.deleted ? 0x01 : 0) | 0x02)
            .Run();
    }
}

}  // namespace

std::string TwoDigits(int value) {
    // Higher digits are dropped, which also gives the short year: 2024 becomes "24" and 7 becomes
    // "07". The value must not be negative.
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

const FormatFacts& FactsOf(UserBaseFormat format) {
    // The entries are indexed by the enum's value and must keep its order. The three numbers are
    // the widths the record makers cut to, for real name, handle and location, with 0 for no
    // limit; change both places together.
    static const FormatFacts kFacts[] = {
        {"SynchronetTab", "user.tab", "synchronet", {0, 0, 0}},
        {"SynchronetDat", "user.dat", "synchronet", {25, 25, 30}},
        {"Wwiv", "user.lst", "wwiv", {20, 30, 30}},
        {"Enigma", "user.sqlite3", "enigma", {0, 0, 0}},
        {"Mystic", "users.dat", "mystic", {30, 30, 25}},
        {"Maximus", "user.db", "maximus", {0, 0, 0}},
    };
    return kFacts[static_cast<int>(format)];
}

std::string LocationOf(const BaseUser& user) {
    if (user.city.empty() || user.state.empty()) {
        return user.city.empty() ? user.state : user.city;
    }
    return user.city + ", " + user.state;
}

void WriteSqliteDatabase(const fs::path& path, const char* sql) {
    // An older file would be opened with its tables still in it, and creating them again would
    // fail.
    fs::remove(path);
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(path.c_str(), &db);
    // SQLite usually hands back a connection even when opening fails, and it needs closing too, so
    // the closer is set up before the result is looked at.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
    if (opened != SQLITE_OK) {
        throw std::runtime_error("cannot make " + path.string());
    }
    Exec(db, sql);
}

OpenSqliteBase::OpenSqliteBase(UserBaseFormat format, const fs::path& path,
                               const std::vector<BaseUser>& users) {
    fs::remove(path);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        throw std::runtime_error("cannot make " + path.string());
    }
    // No checkpoint while the board runs: every user stays in the -wal file.
    Exec(db_, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN");
    if (format == UserBaseFormat::kEnigma) {
        FillEnigma(db_, users);
    } else {
        FillMaximus(db_, users);
    }
    // The whole fill is one transaction, so another connection sees either no users or all of
    // them.
    Exec(db_, "COMMIT");
}

OpenSqliteBase::~OpenSqliteBase() {
    // Closing the last connection moves the -wal content into the database file, so the users stay
    // in the log only while this object lives.
    sqlite3_close(db_);
}

void WriteUserBase(UserBaseFormat format, const fs::path& path,
                   const std::vector<BaseUser>& users) {
    switch (format) {
        case UserBaseFormat::kSynchronetTab:
            return WriteRecords(path, users, "", SbbsTabLine);
        case UserBaseFormat::kSynchronetDat:
            return WriteRecords(path, users, "", SbbsDatRecord);
        case UserBaseFormat::kWwiv:
            // A blank record comes first, so user 1 starts at byte 1024.
            return WriteRecords(path, users, std::string(1024, '\0'), WwivRecord);
        case UserBaseFormat::kMystic:
            return WriteRecords(path, users, "", MysticRecord);
        case UserBaseFormat::kEnigma:
        case UserBaseFormat::kMaximus: {
            // Leaving the scope closes the database at once, so the finished base is in the main
            // file before the caller goes on.
            const OpenSqliteBase written(format, path, users);
            return;
        }
    }
}

}  // namespace quivex::testing
