#pragma once

// The users file's 256-byte record as the tool writes it, from a list line or a board's user.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "search/users_file.h"
#include "tools/import/board_user.h"

namespace quivex::tools {

// The values of one record of the users file, texts in code page 437.
struct RecordValues {
    std::string name;
    std::string alias;
    std::string city;
    std::string lastCall;
    std::uint16_t level = 0;
    std::uint16_t out = 0;
    std::uint16_t deleted = 0;
};
// What a text too long for its field gets: a refusal (a list the sysop wrote) or a cut (a board
// whose fields are wider than the record's).
enum class LongText { kRefuse, kCut };

// The text columns of a list line, in their order there. A text and its NUL must fit in the
// room before the next field of the record.
struct TextColumn {
    const char* label;
    std::string RecordValues::*text;
    int position;
    int nextPosition;

    // The bytes the text may take: its NUL takes the last of the room.
    std::size_t Room() const { return static_cast<std::size_t>(nextPosition - position - 1); }
};
constexpr std::array<TextColumn, 4> kTextColumns = {{
    {"name", &RecordValues::name, kNamePos, kCityPos},
    {"alias", &RecordValues::alias, kAliasPos, static_cast<int>(kRecordSize) + 1},
    {"city", &RecordValues::city, kCityPos, kLastCallPos},
    {"last call", &RecordValues::lastCall, kLastCallPos, kSecLevelPos},
}};

// A board's user as a record's values: never deleted, since the import leaves deleted users out.
RecordValues RecordValuesOf(const import::BoardUser& user);

// The record: each text NUL-ended in its place, the words low byte first, every other byte 0.
// BadInput naming the field for a text too long under LongText::kRefuse.
std::string RecordBytes(const RecordValues& values, LongText longText);

}  // namespace quivex::tools
