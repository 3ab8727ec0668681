/*
 * Works out which board a user base comes from and passes the file to that board's reader. A kind
 * comes either from a word, looked up by KindNamed, or from DetectKind, which weighs a database's
 * tables, then the file name, then the shape of the first line. ReadUserBase takes the kind as
 * given and picks the reader by it. A file that cannot be placed ends in UserBaseError, while an
 * unknown word gives an empty optional that the caller has to handle.
 */
#include "tools/import/user_base_kind.h"

#include <array>
#include <string>

#include "tools/import/enigma_users.h"
#include "tools/import/maximus_users.h"
#include "tools/import/mystic_users.h"
#include "tools/import/source_file.h"
#include "tools/import/sqlite_source.h"
#include "tools/import/synchronet_users.h"
#include "tools/import/wwiv_users.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

struct KindWord {
    std::string_view word;
    UserBaseKind kind;
};
// Matched exactly and in lower case, so "WWIV" finds nothing. "auto" is left out because
// quivex-users treats an empty result for that word as the request to detect the kind.
constexpr std::array<KindWord, 5> kKindWords = {{
    {"synchronet", UserBaseKind::kSynchronet},
    {"wwiv", UserBaseKind::kWwiv},
    {"enigma", UserBaseKind::kEnigma},
    {"mystic", UserBaseKind::kMystic},
    {"maximus", UserBaseKind::kMaximus},
}};

// The names the boards give their user bases.
constexpr std::array<KindWord, 6> kFileNames = {{
    {"user.tab", UserBaseKind::kSynchronet},
    {"user.dat", UserBaseKind::kSynchronet},
    {"user.lst", UserBaseKind::kWwiv},
    {"user.sqlite3", UserBaseKind::kEnigma},
    {"users.dat", UserBaseKind::kMystic},
    {"user.db", UserBaseKind::kMaximus},
}};

// Only ASCII letters change, whatever the locale; other bytes pass through as they are.
std::string LowerCased(std::string text) {
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

// Compares the whole last path component without regard to ASCII case: "/bbs/USER.LST" is WWIV's,
// "user.lst.bak" is nobody's.
std::optional<UserBaseKind> KindOfName(const fs::path& source) {
    const std::string name = LowerCased(source.filename().string());
    for (const KindWord& file : kFileNames) {
        if (file.word == name) {
            return file.kind;
        }
    }
    return std::nullopt;
}

// A user.tab line: 999 characters with no line feed among them, then one.
bool StartsWithTabLine(const fs::path& source) {
    constexpr std::size_t kLine = 1000;
    const std::string head = ReadHead(source, kLine);
    // find returns the first line feed, so one comparison shows both that index 999 holds it and
    // that no earlier byte does. The size test turns away shorter files.
    return head.size() == kLine && head.find('\n') == kLine - 1;
}

std::optional<UserBaseKind> KindOfTables(const fs::path& source) {
    SqliteSource db(source);
    // The order decides for a database that has both tables: user_property wins, and "users"
    // counts only without it.
    if (db.HasTable("user_property")) {
        return UserBaseKind::kEnigma;
    }
    if (db.HasTable("users")) {
        return UserBaseKind::kMaximus;
    }
    return std::nullopt;
}

}  // namespace

std::optional<UserBaseKind> KindNamed(std::string_view word) {
    for (const KindWord& kind : kKindWords) {
        if (kind.word == word) {
            return kind.kind;
        }
    }
    return std::nullopt;
}

// A database's tables tell more than its name; the flat layouts are bare records, which only
// their names tell apart, but for user.tab's lines.
UserBaseKind DetectKind(const fs::path& source) {
    OpenSource(source);  // a missing or unreadable file says so, before any guess
    if (IsSqliteDatabase(source)) {
        // A database is never judged by its name: one called users.dat with a user_property table
        // is still ENiGMA's, and one with neither table is refused here.
        if (const auto kind = KindOfTables(source)) {
            return *kind;
        }
        throw UserBaseError(source,
                            "is an SQLite database without the tables of ENiGMA's or "
                            "Maximus NG's user base");
    }
    if (const auto kind = KindOfName(source)) {
        return *kind;
    }
    if (StartsWithTabLine(source)) {
        return UserBaseKind::kSynchronet;
    }
    throw UserBaseError(source,
                        "neither its name nor its content tells which board's user base it is; "
                        "name the kind (synchronet, wwiv, enigma, mystic or maximus)");
}

UserBase ReadUserBase(UserBaseKind kind, const fs::path& source) {
    switch (kind) {
        case UserBaseKind::kSynchronet:
            return ReadSynchronetUsers(source);
        case UserBaseKind::kWwiv:
            return ReadWwivUsers(source);
        case UserBaseKind::kEnigma:
            return ReadEnigmaUsers(source);
        case UserBaseKind::kMystic:
            return ReadMysticUsers(source);
        case UserBaseKind::kMaximus:
            return ReadMaximusUsers(source);
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind lacks a case.
    throw UserBaseError(source, "unknown kind of user base");
}

}  // namespace quivex::import
