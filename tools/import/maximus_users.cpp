#include "tools/import/maximus_users.h"

#include <cstdint>

#include "tools/import/sqlite_source.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {

namespace {
constexpr std::int64_t kDelflagDeleted = 0x01;
}

UserBase ReadMaximusUsers(const std::filesystem::path& source) {
    SqliteSource db(source);
    db.RequireTable("users", "a Maximus");
    UserBase base;
    db.ForEachRow("SELECT name, alias, city, priv, ludate_date, delflag FROM users ORDER BY id",
                  [&base](const SqliteRow& row) {
                      if ((row.Integer(5) & kDelflagDeleted) != 0) {
                          ++base.deleted;
                          return;
                      }
                      base.users.push_back({RealNameOr(row.Text(0), row.Text(1)),
                                            std::string(row.Text(1)), std::string(row.Text(2)),
                                            DosCallDate(static_cast<std::uint16_t>(row.Integer(4))),
                                            LevelBits(row.Integer(3)), false});
                  });
    return base;
}

}  // namespace quivex::import
