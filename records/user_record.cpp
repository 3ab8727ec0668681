/*
 * Reads and builds the 256-byte user records in place, by positions counted from 1. Reading goes
 * through WordAt for the 16-bit words and FieldText for the texts; MakeUserRecord goes the other
 * way, laying both into a zeroed record. FieldRoom gives PutText the bound that keeps one text out
 * of the next field.
 */
#include "records/user_record.h"

#include <algorithm>
#include <cstring>

#include "text/run_time_error.h"

namespace quivex {
namespace {

std::uint16_t WordAt(const UserRecord& record, int position) {
    const auto offset = static_cast<std::size_t>(position - 1);
    return static_cast<std::uint16_t>(record.bytes[offset] | record.bytes[offset + 1] << 8);
}

void PutWord(UserRecord& record, int position, std::uint16_t value) {
    const auto offset = static_cast<std::size_t>(position - 1);
    record.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    record.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutText(UserRecord& record, int position, std::string_view text) {
    // The last byte of the room is left alone: it is the NUL, already there because MakeUserRecord
    // starts from zeros. A 60-byte name is cut to 46, its room being 48 - 1 = 47.
    const std::size_t shown = std::min(text.size(), FieldRoom(position) - 1);
    std::memcpy(record.bytes.data() + (position - 1), text.data(), shown);
}

std::string_view FieldName(int position) {
    switch (position) {
        case kNamePos:
            return "name";
        case kCityPos:
            return "city";
        case kLastCallPos:
            return "last call";
        case kAliasPos:
            return "alias";
        default:
            return "text";
    }
}

}  // namespace

std::string_view FieldText(const UserRecord& record, int position) {
    const auto* start = record.bytes.data() + (position - 1);
    // The search ends with the record, not the field, so a text without a NUL of its own reads on
    // into the bytes after it. The view points into the record and must not outlive it.
    const auto* end = static_cast<const std::uint8_t*>(
        std::memchr(start, 0, kRecordSize - static_cast<std::size_t>(position - 1)));
    if (end == nullptr) {
        throw RunTimeError("the " + std::string(FieldName(position)) +
                           " field has no NUL byte to end it");
    }
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}

std::int16_t SecLevel(const UserRecord& record) {
    // Bytes FF FF read as level -1, which MakeUserRecord's cast to unsigned stores that way.
    return static_cast<std::int16_t>(WordAt(record, kSecLevelPos));
}

std::string SecText(std::int16_t level) {
    return std::to_string(level);
}

bool IsOut(const UserRecord& record) {
    return WordAt(record, kOutFlagPos) != 0;
}

bool IsDel(const UserRecord& record) {
    return WordAt(record, kDelFlagPos) != 0;
}

std::size_t FieldRoom(int position) {
    switch (position) {
        case kNamePos:
            return kCityPos - kNamePos;
        case kCityPos:
            return kLastCallPos - kCityPos;
        case kLastCallPos:
            return kSecLevelPos - kLastCallPos;
        default:
            // The + 1 counts the record's last byte: the alias at 201 has 257 - 201 = 56.
            return kRecordSize + 1 - static_cast<std::size_t>(position);
    }
}

UserRecord MakeUserRecord(const UserFields& fields) {
    UserRecord record;
    PutText(record, kNamePos, fields.name);
    PutText(record, kAliasPos, fields.alias);
    PutText(record, kCityPos, fields.city);
    PutText(record, kLastCallPos, fields.lastCall);
    PutWord(record, kSecLevelPos, static_cast<std::uint16_t>(fields.level));
    PutWord(record, kOutFlagPos, fields.outFlag);
    PutWord(record, kDelFlagPos, fields.delFlag);
    return record;
}

}  // namespace quivex
