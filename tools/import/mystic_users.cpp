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
struct StringAt {
    std::size_t offset;
    std::size_t width;  // of the Pascal String[width]
};
constexpr StringAt kHandle{8, 30};
constexpr StringAt kRealName{39, 30};
constexpr StringAt kCity{117, 25};
constexpr std::size_t kSecurityOffset = 921;  // SmallInt
constexpr std::size_t kLastOnOffset = 1048;   // DOS packed date-time, the date in the high word

std::string_view String(std::string_view record, StringAt field) {
    return PascalString(record, field.offset, field.width);
}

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
            const std::string_view handle = String(record, kHandle);
            users.push_back(
                {RealNameOr(String(record, kRealName), handle), std::string(handle),
                 std::string(String(record, kCity)),
                 DosCallDate(static_cast<std::uint16_t>(LongAt(record, kLastOnOffset) >> 16)),
                 WordAt(record, kSecurityOffset), (flags & kFlagLockedOut) != 0});
        });
    return users;
}

}  // namespace quivex::import
