#include "tools/import/mystic_users.h"

#include <cstdint>
#include <string_view>

#include "tools/import/binary_fields.h"
#include "tools/import/source_file.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecordLength = 1536;
constexpr std::size_t kFlagsOffset = 4;
constexpr std::uint32_t kFlagLockedOut = 0x01;
constexpr std::uint32_t kFlagDeleted = 0x04;
constexpr FieldSpan kHandle{8, 30};  // Pascal strings
constexpr FieldSpan kRealName{39, 30};
constexpr FieldSpan kCity{117, 25};
constexpr std::size_t kSecurityOffset = 921;  // SmallInt
constexpr std::size_t kLastOnOffset = 1048;   // DOS packed date-time, the date in the high word

}  // namespace

std::vector<BoardUser> ReadMysticUsers(const fs::path& source) {
    std::vector<BoardUser> users;
    ForEachRecord(
        source, kRecordLength, "1536-byte users.dat records",
        [&users](std::string_view record, std::size_t) {
            const std::uint32_t flags = LongAt(record, kFlagsOffset);
            if ((flags & kFlagDeleted) != 0) {
                return;
            }
            const std::string_view handle = PascalString(record, kHandle);
            users.push_back(
                {RealNameOr(PascalString(record, kRealName), handle), std::string(handle),
                 std::string(PascalString(record, kCity)),
                 DosCallDate(static_cast<std::uint16_t>(LongAt(record, kLastOnOffset) >> 16)),
                 WordAt(record, kSecurityOffset), (flags & kFlagLockedOut) != 0});
        });
    return users;
}

}  // namespace quivex::import
