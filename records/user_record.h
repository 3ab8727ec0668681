#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quivex {

inline constexpr std::size_t kRecordSize = 256;

// Positions of the text fields, counted from 1.
inline constexpr int kNamePos = 1;
inline constexpr int kCityPos = 48;
inline constexpr int kLastCallPos = 110;
inline constexpr int kAliasPos = 201;
// Positions of the 16-bit words, low byte first.
inline constexpr int kSecLevelPos = 134;
inline constexpr int kOutFlagPos = 148;
inline constexpr int kDelFlagPos = 150;

// One record of the board's users file, as raw bytes.
struct UserRecord {
    std::array<std::uint8_t, kRecordSize> bytes{};
};
static_assert(sizeof(UserRecord) == kRecordSize, "records are read straight into place");

// The text from `position` up to the first NUL at or after it; a run-time error without one.
std::string_view FieldText(const UserRecord& record, int position);
std::int16_t SecLevel(const UserRecord& record);
std::string SecText(std::int16_t level);
bool IsOut(const UserRecord& record);
bool IsDel(const UserRecord& record);

// What a record holds, as the board's tools write it.
struct UserFields {
    std::string name{};
    std::string alias{};
    std::string city{};
    std::string lastCall{};
    std::int16_t level = 0;
    std::uint16_t outFlag = 0;
    std::uint16_t delFlag = 0;
};

// The room of a text field: its bytes and its NUL, up to the next field.
std::size_t FieldRoom(int position);
// The record of those fields, each text cut to its room; every other byte is 0.
UserRecord MakeUserRecord(const UserFields& fields);

}  // namespace quivex
