#pragma once

// The users file's 256-byte record as the tool writes it, from a list line or a board's user.

#include <array>
#include <cstddef>
#include <string>

#include "records/user_record.h"
#include "tools/import/board_user.h"

namespace quivex::tools {

// What a text too long for its field gets: a refusal (a list the sysop wrote) or a cut (a board
// whose fields are wider than the record's).
enum class LongText { kRefuse, kCut };

// The text columns of a list line, in their order there.
struct TextColumn {
    const char* label;
    std::string UserFields::*text;
    int position;

    // The bytes the text may take: its NUL takes the last of the field's room.
    std::size_t Room() const { return FieldRoom(position) - 1; }
};
constexpr std::array<TextColumn, 4> kTextColumns = {{
    {"name", &UserFields::name, kNamePos},
    {"alias", &UserFields::alias, kAliasPos},
    {"city", &UserFields::city, kCityPos},
    {"last call", &UserFields::lastCall, kLastCallPos},
}};

// A board's user as a record's fields: never deleted, since the import leaves deleted users out.
UserFields RecordValuesOf(const import::BoardUser& user);

// The record of those fields (MakeUserRecord's) as bytes; BadInput naming the field for a text
// too long under LongText::kRefuse.
std::string RecordBytes(const UserFields& values, LongText longText);

}  // namespace quivex::tools
