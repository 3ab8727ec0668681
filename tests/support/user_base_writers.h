#pragma once

// The boards' user bases written as each board lays them out, from one list of users, for the
// tests and the benchmark of the import.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace quivex::testing {

// When a user last called, on the clock the board writes it in.
struct CallTime {
    int year = 2026;
    int month = 1;
    int day = 1;
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// A user as any board holds them. Texts are code page 437 bytes, which ENiGMA's writer stores as
// UTF-8, as ENiGMA does; unless `utf8`: then they are UTF-8 already, and every writer stores them
// as they are, as a board that serves UTF-8 terminals may.
struct BaseUser {
    std::string realName;
    std::string handle;
    std::string city;
    std::string state;  // WWIV keeps it apart; the other boards keep "City, ST" as one text
    std::optional<CallTime> lastCall;  // none for a user who never called
    int level = 10;
    std::vector<std::string> groups;  // ENiGMA's groups of the user
    bool deleted = false;
    bool locked = false;
    bool utf8 = false;
};

enum class UserBaseFormat { kSynchronetTab, kSynchronetDat, kWwiv, kEnigma, kMystic, kMaximus };
inline constexpr UserBaseFormat kAllFormats[] = {
    UserBaseFormat::kSynchronetTab, UserBaseFormat::kSynchronetDat, UserBaseFormat::kWwiv,
    UserBaseFormat::kEnigma,        UserBaseFormat::kMystic,        UserBaseFormat::kMaximus};

// What a board's own fields hold at most, in bytes; 0 for no limit.
struct BoardWidths {
    std::size_t realName;
    std::size_t handle;
    std::size_t city;
};

struct FormatFacts {
    const char* label;     // for test names
    const char* fileName;  // the board's name for its user base
    const char* kind;      // the import command's KIND
    BoardWidths widths;
};
const FormatFacts& FactsOf(UserBaseFormat format);

// The last two decimal digits of a number that is not negative, as dates write them.
std::string TwoDigits(int value);

// "City, ST" as the boards other than WWIV keep it, or whichever of the two there is.
std::string LocationOf(const BaseUser& user);

// The user base in the board's layout, texts cut to the board's widths. ENiGMA leaves deleted
// users out, as it removes them; the SQLite bases are in WAL mode, as the boards run them.
void WriteUserBase(UserBaseFormat format, const std::filesystem::path& path,
                   const std::vector<BaseUser>& users);

// An SQLite database of the tables (and rows) that the SQL makes, as no board keeps one.
void WriteSqliteDatabase(const std::filesystem::path& path, const char* sql);

// An SQLite user base with the board's connection still open: its users sit in the -wal file,
// not yet checkpointed, until the object goes.
class OpenSqliteBase {
public:
    OpenSqliteBase(UserBaseFormat format, const std::filesystem::path& path,
                   const std::vector<BaseUser>& users);
    ~OpenSqliteBase();
    OpenSqliteBase(const OpenSqliteBase&) = delete;
    OpenSqliteBase& operator=(const OpenSqliteBase&) = delete;

private:
    ::sqlite3* db_ = nullptr;
};

}  // namespace quivex::testing
