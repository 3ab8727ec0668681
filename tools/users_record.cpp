#include "tools/users_record.h"

#include <algorithm>

#include "tools/bad_input.h"

namespace quivex::tools {
namespace {

void PutWord(std::string& record, int position, std::uint16_t value) {
    record[static_cast<std::size_t>(position - 1)] = static_cast<char>(value & 0xFF);
    record[static_cast<std::size_t>(position)] = static_cast<char>(value >> 8);
}

}  // namespace

RecordValues RecordValuesOf(const import::BoardUser& user) {
    return {user.name,     user.alias, user.city,
            user.lastCall, user.level, static_cast<std::uint16_t>(user.out ? 1 : 0)};
}

std::string RecordBytes(const RecordValues& values, LongText longText) {
    std::string record(kRecordSize, '\0');
    for (const TextColumn& column : kTextColumns) {
        const std::string& text = values.*column.text;
        const std::size_t room = column.Room();
        if (text.size() > room && longText == LongText::kRefuse) {
            throw BadInput(std::string("the ") + column.label + " is " +
                           std::to_string(text.size()) + " bytes; at most " + std::to_string(room) +
                           " fit");
        }
        const std::size_t kept = std::min(text.size(), room);
        record.replace(static_cast<std::size_t>(column.position - 1), kept, text, 0, kept);
    }
    PutWord(record, kSecLevelPos, values.level);
    PutWord(record, kOutFlagPos, values.out);
    PutWord(record, kDelFlagPos, values.deleted);
    return record;
}

}  // namespace quivex::tools
