/*
 * Turns the rows of one SQLite table into board users with a single query, which fills the list
 * and counts the deleted ones in the same pass. The table check runs before that query, so a
 * database of another kind is refused with a message that says so.
 */
#include "tools/import/maximus_users.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/import/sqlite_source.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {

namespace {

constexpr std::int64_t kDelflagDeleted = 0x01;

// Nothing fixes the character set of Maximus NG's TEXT columns: either is taken.
std::string MaximusText(std::string_view text) {
    return Cp437Text(text, StoredText::kEither);
}

}  // namespace

UserBase ReadMaximusUsers(const std::filesystem::path& source) {
    SqliteSource db(source);
    db.RequireTable("users", "a Maximus");
    UserBase base;
    // The callback reads columns by their place in this SELECT, 0 for name up to 5 for delflag, so
    // the list and those numbers must change together.
    db.ForEachRow("SELECT name, alias, city, priv, ludate_date, delflag FROM users ORDER BY id",
                  [&base](const SqliteRow& row) {
                      if ((row.Integer(5) & kDelflagDeleted) != 0) {
                          ++base.deleted;
                          return;
                      }
                      // Converted once, since it fills the alias and is also the fallback for the
                      // name.
                      const std::string alias = MaximusText(row.Text(1));
                      base.users.push_back({RealNameOr(MaximusText(row.Text(0)), alias), alias,
                                            MaximusText(row.Text(2)),
                                            DosCallDate(static_cast<std::uint16_t>(row.Integer(4))),
                                            LevelBits(row.Integer(3)), false});
                  });
    return base;
}

}  // namespace quivex::import
