#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quivex {

inline constexpr std::size_t kRecordSize = 256;
inline constexpr char kUsersFileName[] = "MWORK\\USERS.DAT";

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

// Opens mainDir + "MWORK\USERS.DAT" for reading (creating it empty when missing) and counts its
// records once.
void OpenUsersFile(const std::string& mainDir);
void CloseUsersFile();
std::int32_t RecordCount();
// Record n, 1 <= n <= RecordCount(), as it is in the file now; valid until the next read.
const UserRecord& ReadRecord(std::int32_t n);

// The text from `position` up to the first NUL at or after it; a run-time error without one.
std::string_view FieldText(const UserRecord& record, int position);
std::int16_t SecLevel(const UserRecord& record);
std::string SecText(std::int16_t level);
bool IsOut(const UserRecord& record);
bool IsDel(const UserRecord& record);

}  // namespace quivex
