#include "tools/import/enigma_users.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/sqlite_source.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRootUserId = 1;
constexpr std::uint16_t kSysopLevel = 100;
constexpr std::uint16_t kUserLevel = 30;
constexpr std::uint16_t kOtherLevel = 10;

// ENiGMA (Node.js) keeps its texts in SQLite as UTF-8.
std::string EnigmaText(std::string_view text) {
    return Cp437Text(text, StoredText::kUtf8);
}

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

// The users in the order of their numbers, found by number. Properties and group members come
// mostly in that same order, so the user after the last one found is tried before a search.
class Enigma {
public:
    void Reserve(std::size_t count) {
        users_.reserve(count);
        ids_.reserve(count);
    }

    // Ids come in rising order.
    BoardUser& Add(std::int64_t id) {
        ids_.push_back(id);
        return users_.emplace_back();
    }

    BoardUser* Find(std::int64_t id) {
        if (next_ < ids_.size() && ids_[next_] == id) {
            return &users_[next_++];
        }
        if (next_ > 0 && ids_[next_ - 1] == id) {
            return &users_[next_ - 1];
        }
        const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
        if (found == ids_.end() || *found != id) {
            return nullptr;
        }
        next_ = static_cast<std::size_t>(found - ids_.begin()) + 1;
        return &users_[next_ - 1];
    }

    void Rewind() { next_ = 0; }

    // The handle stands in for a real name the user never gave.
    std::vector<BoardUser> TakeUsers() {
        for (BoardUser& user : users_) {
            if (user.name.empty()) {
                user.name = user.alias;
            }
        }
        return std::move(users_);
    }

private:
    std::vector<BoardUser> users_;
    std::vector<std::int64_t> ids_;
    std::size_t next_ = 0;
};

void ReadAccounts(SqliteSource& db, Enigma& base) {
    db.ForEachRow("SELECT count(*) FROM user", [&base](const SqliteRow& row) {
        base.Reserve(static_cast<std::size_t>(row.Integer(0)));
    });
    db.ForEachRow("SELECT id, user_name FROM user ORDER BY id", [&base](const SqliteRow& row) {
        const std::int64_t id = row.Integer(0);
        BoardUser& user = base.Add(id);
        user.alias = EnigmaText(row.Text(1));
        user.level = id == kRootUserId ? kSysopLevel : kOtherLevel;
    });
}

// The properties the import takes; the table holds many more.
enum class Property { kOther, kRealName, kLocation, kLastLogin, kStatus };

Property PropertyNamed(std::string_view name) {
    if (name == "real_name") {
        return Property::kRealName;
    }
    if (name == "location") {
        return Property::kLocation;
    }
    if (name == "last_login_timestamp") {
        return Property::kLastLogin;
    }
    return name == "account_status" ? Property::kStatus : Property::kOther;
}

void Apply(Property property, std::string_view value, BoardUser& user) {
    switch (property) {
        case Property::kRealName:
            user.name = EnigmaText(value);
            break;
        case Property::kLocation:
            user.city = EnigmaText(value);
            break;
        case Property::kLastLogin:
            user.lastCall = EnigmaCallDate(value);
            break;
        case Property::kStatus:
            user.out = IsOutStatus(value);
            break;
        case Property::kOther:
            break;
    }
}

// Every row is read and the few properties picked here: SQLite's own test of the name costs
// more than this one.
void ReadProperties(SqliteSource& db, Enigma& base) {
    base.Rewind();
    db.ForEachRow("SELECT prop_name, user_id, prop_value FROM user_property",
                  [&base](const SqliteRow& row) {
                      const Property property = PropertyNamed(row.Text(0));
                      if (property == Property::kOther) {
                          return;
                      }
                      if (BoardUser* user = base.Find(row.Integer(1))) {
                          Apply(property, row.Text(2), *user);
                      }
                  });
}

void ReadGroups(SqliteSource& db, Enigma& base) {
    base.Rewind();
    db.ForEachRow(
        "SELECT user_id, group_name FROM user_group_member WHERE group_name IN ('sysops', "
        "'users')",
        [&base](const SqliteRow& row) {
            if (BoardUser* user = base.Find(row.Integer(0))) {
                user->level =
                    std::max(user->level, row.Text(1) == "sysops" ? kSysopLevel : kUserLevel);
            }
        });
}

}  // namespace

// ENiGMA removes a deleted user's rows: none is left to count.
UserBase ReadEnigmaUsers(const fs::path& source) {
    SqliteSource db(source);
    for (const char* table : {"user", "user_property", "user_group_member"}) {
        db.RequireTable(table, "an ENiGMA");
    }
    Enigma base;
    ReadAccounts(db, base);
    ReadProperties(db, base);
    ReadGroups(db, base);
    return {base.TakeUsers(), 0};
}

}  // namespace quivex::import
