#include "tools/import/enigma_users.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "tools/import/sqlite_source.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRootUserId = 1;
constexpr std::uint16_t kSysopLevel = 100;
constexpr std::uint16_t kUserLevel = 30;
constexpr std::uint16_t kOtherLevel = 10;

// account_status: 0 disabled, 1 inactive, 2 active, 3 locked; numbers stored as text, as "2" or
// "2.0".
bool IsOutStatus(std::string_view status) {
    double value = 0;
    const auto [end, error] = std::from_chars(status.data(), status.data() + status.size(), value);
    if (error != std::errc() || end != status.data() + status.size()) {
        return false;
    }
    return value == 0 || value == 1 || value == 3;
}

// YYYY-MM-DDTHH:mm:ss.SSS+HH:mm: the date in the timestamp's own zone.
std::string EnigmaCallDate(std::string_view timestamp) {
    const auto year = DigitsAt(timestamp, 0, 4);
    const auto month = DigitsAt(timestamp, 5, 2);
    const auto day = DigitsAt(timestamp, 8, 2);
    if (!year || !month || !day || timestamp[4] != '-' || timestamp[7] != '-') {
        return {};
    }
    return CallDate(*year, *month, *day);
}

struct Enigma {
    std::vector<BoardUser> users;
    std::unordered_map<std::int64_t, std::size_t> indexOfId;
};

void ReadAccounts(SqliteSource& db, Enigma& base) {
    db.ForEachRow("SELECT id, user_name FROM user ORDER BY id", [&base](const SqliteRow& row) {
        const std::int64_t id = row.Integer(0);
        base.indexOfId.emplace(id, base.users.size());
        BoardUser& user = base.users.emplace_back();
        user.name = user.alias = row.Text(1);
        user.level = id == kRootUserId ? kSysopLevel : kOtherLevel;
    });
}

void ReadProperties(SqliteSource& db, Enigma& base) {
    db.ForEachRow(
        "SELECT user_id, prop_name, prop_value FROM user_property WHERE prop_name IN "
        "('real_name', 'location', 'last_login_timestamp', 'account_status')",
        [&base](const SqliteRow& row) {
            const auto found = base.indexOfId.find(row.Integer(0));
            if (found == base.indexOfId.end()) {
                return;
            }
            BoardUser& user = base.users[found->second];
            const std::string_view property = row.Text(1);
            const std::string_view value = row.Text(2);
            if (property == "real_name" && !value.empty()) {
                user.name = value;
            } else if (property == "location") {
                user.city = value;
            } else if (property == "last_login_timestamp") {
                user.lastCall = EnigmaCallDate(value);
            } else if (property == "account_status") {
                user.out = IsOutStatus(value);
            }
        });
}

void ReadGroups(SqliteSource& db, Enigma& base) {
    db.ForEachRow(
        "SELECT user_id, group_name FROM user_group_member WHERE group_name IN ('sysops', "
        "'users')",
        [&base](const SqliteRow& row) {
            const auto found = base.indexOfId.find(row.Integer(0));
            if (found == base.indexOfId.end()) {
                return;
            }
            std::uint16_t& level = base.users[found->second].level;
            level = std::max(level, row.Text(1) == "sysops" ? kSysopLevel : kUserLevel);
        });
}

}  // namespace

std::vector<BoardUser> ReadEnigmaUsers(const fs::path& source) {
    SqliteSource db(source);
    for (const char* table : {"user", "user_property", "user_group_member"}) {
        db.RequireTable(table, "an ENiGMA");
    }
    Enigma base;
    ReadAccounts(db, base);
    ReadProperties(db, base);
    ReadGroups(db, base);
    return std::move(base.users);
}

}  // namespace quivex::import
