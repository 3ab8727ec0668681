#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quivex::import {

// A row of a query's result, valid while the callback that receives it runs.
class SqliteRow {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}
    // The column's bytes as stored (empty for NULL).
    std::string_view Text(int column) const;
    // The column as an integer (0 for NULL).
    std::int64_t Integer(int column) const;

private:
    sqlite3_stmt* statement_;
};

// A board's SQLite database, opened read-only and read in one transaction, so that every query
// sees the same moment of it while the board goes on writing. It is never changed.
class SqliteSource {
public:
    // UserBaseError when the file cannot be opened or is no SQLite database.
    explicit SqliteSource(const std::filesystem::path& source);
    ~SqliteSource();
    SqliteSource(const SqliteSource&) = delete;
    SqliteSource& operator=(const SqliteSource&) = delete;

    bool HasTable(std::string_view table);
    // UserBaseError saying the database is not `whose` user base when it lacks the table.
    void RequireTable(std::string_view table, std::string_view whose);
    // Runs the query and calls `each` with every row; UserBaseError with SQLite's reason when it
    // fails.
    void ForEachRow(std::string_view sql, const std::function<void(const SqliteRow&)>& each);

private:
    [[noreturn]] void Fail(const std::string& doing) const;

    std::filesystem::path source_;
    sqlite3* db_ = nullptr;
};

// Whether the file, or the bytes from its start, start as an SQLite database does.
bool IsSqliteDatabase(const std::filesystem::path& source);
bool StartsAsSqliteDatabase(std::string_view head);

}  // namespace quivex::import
