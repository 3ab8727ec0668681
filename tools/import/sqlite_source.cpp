#include "tools/import/sqlite_source.h"

#include <sqlite3.h>

#include <memory>

#include "tools/import/board_user.h"
#include "tools/import/source_file.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kReadVersionOffset = 18;  // 2 for a database in WAL mode
constexpr char kWalMode = 2;
// A board's writer holds its lock for a moment only; wait that out rather than fail.
constexpr int kBusyWaitMs = 5000;

// A path as a file: URI, every byte that could mean something there escaped.
std::string FileUri(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : fs::absolute(path).string()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

// A read-only opener of a WAL database creates its -wal and -shm files when they are missing,
// owned by whoever runs the import, where the board may not be able to use them. With no -wal
// file, no writer has the database open and the main file holds all of it, so it is read as
// immutable: no lock, no file beside it. (A board that starts writing meanwhile writes into a
// new -wal file, which this read does not see.)
std::string OpenUri(const fs::path& source, const std::string& header) {
    fs::path wal = source;
    wal += "-wal";
    std::error_code ignored;
    const bool walMode =
        header.size() > kReadVersionOffset && header[kReadVersionOffset] == kWalMode;
    return FileUri(source) + (walMode && !fs::exists(wal, ignored) ? "?immutable=1" : "?mode=ro");
}

}  // namespace

std::string_view SqliteRow::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::int64_t SqliteRow::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool IsSqliteDatabase(const fs::path& source) {
    return StartsAsSqliteDatabase(ReadHead(source, kMagic.size()));
}

bool StartsAsSqliteDatabase(std::string_view head) {
    return head.starts_with(kMagic);
}

SqliteSource::SqliteSource(const fs::path& source) : source_(source) {
    const std::string header = ReadHead(source, kHeaderSize);
    if (header.substr(0, kMagic.size()) != kMagic) {
        throw UserBaseError(source, "is not an SQLite database");
    }
    try {
        if (sqlite3_open_v2(OpenUri(source, header).c_str(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            Fail("cannot open");
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);

        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail("cannot read");
        }
    } catch (const UserBaseError&) {
        sqlite3_close_v2(db_);
        throw;
    }
}

// Closing ends the read transaction; nothing was written to commit.
SqliteSource::~SqliteSource() {
    sqlite3_close_v2(db_);
}

void SqliteSource::Fail(const std::string& doing) const {
    throw UserBaseError(source_, doing + ": " + sqlite3_errmsg(db_));
}

bool SqliteSource::HasTable(std::string_view table) {
    bool found = false;
    ForEachRow("SELECT name FROM sqlite_master WHERE type = 'table'",
               [&](const SqliteRow& row) { found = found || row.Text(0) == table; });
    return found;
}

void SqliteSource::RequireTable(std::string_view table, std::string_view whose) {
    if (!HasTable(table)) {
        throw UserBaseError(source_, "has no table \"" + std::string(table) + "\": not " +
                                         std::string(whose) + " user base");
    }
}

void SqliteSource::ForEachRow(std::string_view sql,
                              const std::function<void(const SqliteRow&)>& each) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        Fail("cannot read");
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        each(SqliteRow(raw));
    }
    if (step != SQLITE_DONE) {
        Fail("cannot read");
    }
}

}  // namespace quivex::import
