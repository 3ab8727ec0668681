#include "tools/import/mystic_users.h"

#include <array>
#include <cstdint>
#include <string>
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

// The strings at the record's start, each a length byte within its width in every record Mystic
// writes; the bytes of another file seldom are.
constexpr std::array<NamedSpan, 8> kStrings = {{
    {"handle", kHandle},
    {"real name", kRealName},
    {"password", {70, 15}},
    {"address", {86, 30}},
    {"city", kCity},
    {"zip code", {143, 9}},
    {"home phone", {153, 15}},
    {"data phone", {169, 15}},
}};

void RequireMysticRecord(const fs::path& source, std::string_view record, std::size_t index) {
    for (const NamedSpan& string : kStrings) {
        if (!PascalLengthFits(record, string.span)) {
            throw UserBaseError(source, "record " + std::to_string(index + 1) +
                                            " is no Mystic user: the length of its " + string.name +
                                            " is " +
                                            std::to_string(ByteAt(record, string.span.offset)) +
                                            ", more than " + std::to_string(string.span.width));
        }
    }
}

// Mystic serves UTF-8 terminals as well (a user's CodePage), so a text may be in either.
std::string MysticText(std::string_view text) {
    return Cp437Text(text, StoredText::kEither);
}

}  // namespace

UserBase ReadMysticUsers(const fs::path& source) {
    UserBase base;
    ForEachRecord(
        source, kRecordLength, "1536-byte users.dat records",
        [&](std::string_view record, std::size_t index) {
            RequireMysticRecord(source, record, index);
            const std::uint32_t flags = LongAt(record, kFlagsOffset);
            if ((flags & kFlagDeleted) != 0) {
                ++base.deleted;
                return;
            }
            const std::string handle = MysticText(PascalString(record, kHandle));
            base.users.push_back(
                {RealNameOr(MysticText(PascalString(record, kRealName)), handle), handle,
                 MysticText(PascalString(record, kCity)),
                 DosCallDate(static_cast<std::uint16_t>(LongAt(record, kLastOnOffset) >> 16)),
                 WordAt(record, kSecurityOffset), (flags & kFlagLockedOut) != 0});
        });
    return base;
}

}  // namespace quivex::import
