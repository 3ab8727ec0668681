/*
 * Maps a board's user to record fields, and turns such fields into the users file's fixed-size
 * bytes once their text lengths pass.
 */
#include "tools/users_record.h"

#include "tools/bad_input.h"

namespace quivex::tools {

UserFields RecordValuesOf(const import::BoardUser& user) {
    // The out word must be 0 or 1, or IsUsersFile rejects the file.
    return {.name = user.name,
            .alias = user.alias,
            .city = user.city,
            .lastCall = user.lastCall,
            .level = static_cast<std::int16_t>(user.level),
            .outFlag = static_cast<std::uint16_t>(user.out ? 1 : 0)};
}

std::string RecordBytes(const UserFields& values, LongText longText) {
    for (const TextColumn& column : kTextColumns) {
        const std::size_t size = (values.*column.text).size();
        // Room() already leaves out the NUL: a 10-byte field takes 9 bytes and refuses 10.
        if (size > column.Room() && longText == LongText::kRefuse) {
            throw BadInput(std::string("the ") + column.label + " is " + std::to_string(size) +
                           " bytes; at most " + std::to_string(column.Room()) + " fit");
        }
    }
    const UserRecord record = MakeUserRecord(values);
    // The explicit length keeps bytes after the first NUL.
    return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

}  // namespace quivex::tools
