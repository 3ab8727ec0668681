/*
 * Reads WWIV's fixed-length user records and turns them into the common user list. ForEachRecord
 * hands each record to the callback in ReadWwivUsers, which checks its texts, counts it if it is
 * deleted, and otherwise converts its fields and appends it. The check has to come first, because
 * the text fields are cut at their NUL. A record that fails it throws, so no partial user base is
 * returned.
 */
#include "tools/import/wwiv_users.h"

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

constexpr std::size_t kRecordLength = 1024;
// Offset and width in bytes, the closing NUL included: the handle fills bytes 0 to 30 and the real
// name starts at 31.
constexpr FieldSpan kHandle{0, 31};
constexpr FieldSpan kRealName{31, 21};
constexpr FieldSpan kCity{116, 31};
constexpr FieldSpan kState{147, 3};
constexpr FieldSpan kLastOn{174, 9};  // MM/DD/YY
constexpr std::size_t kInactOffset = 576;
constexpr std::size_t kSlOffset = 584;
constexpr std::uint8_t kInactDeleted = 0x01;
constexpr std::uint8_t kInactInactive = 0x02;

// WWIV's texts are code page 437, taken as they stand.
std::string_view Text(std::string_view record, FieldSpan field) {
    return TextField(record, field, '\0');
}

// "City, ST", or whichever of the two the user gave.
std::string CityAndState(std::string_view city, std::string_view state) {
    // With one part missing the other stands alone, without a comma: "" and "TX" give "TX". With
    // both missing the result is empty.
    if (city.empty() || state.empty()) {
        return std::string(city.empty() ? state : city);
    }
    return std::string(city) + ", " + std::string(state);
}

// MM/DD/YY already; anything else (a new user's text) is no call.
std::string WwivCallDate(std::string_view lastOn) {
    const auto month = DigitsAt(lastOn, 0, 2);
    const auto day = DigitsAt(lastOn, 3, 2);
    const auto year = DigitsAt(lastOn, 6, 2);
    // The length is tested first, so the indexing after it stays within the text; eight characters
    // are also all that fit before the NUL in nine bytes. "05/17/98" becomes "05-17-98", while
    // "00/00/00" passes here and is emptied by CallDate for its month 0.
    if (lastOn.size() != 8 || lastOn[2] != '/' || lastOn[5] != '/' || !month || !day || !year) {
        return {};
    }
    return CallDate(*year, *month, *day);
}

// The texts WWIV ends with a NUL within their arrays in every record it writes.
constexpr std::array<NamedSpan, 5> kTexts = {{
    {"handle", kHandle},
    {"real name", kRealName},
    {"city", kCity},
    {"state", kState},
    {"last call", kLastOn},
}};

// Flat records are recognised only by name, so this also stops a file of another layout that
// happens to be called user.lst. The message names the first text that fails.
void RequireWwivRecord(const fs::path& source, std::string_view record, std::size_t index) {
    for (const NamedSpan& text : kTexts) {
        if (!IsEndedWithin(record, text.span, '\0')) {
            throw UserBaseError(source, "record " + std::to_string(index) +
                                            " is no WWIV user: no NUL ends its " + text.name +
                                            " within its " + std::to_string(text.span.width) +
                                            " bytes");
        }
    }
}

}  // namespace

UserBase ReadWwivUsers(const fs::path& source) {
    UserBase base;
    ForEachRecord(
        source, kRecordLength, "1024-byte user.lst records",
        [&](std::string_view record, std::size_t index) {
            // Skipped before the check, so whatever record 0 contains cannot stop the import.
            if (index == 0) {
                return;  // record 0 holds no user
            }
            RequireWwivRecord(source, record, index);
            const std::uint8_t inact = ByteAt(record, kInactOffset);
            // Deletion wins over inactivity: a record with both bits set is only counted. Its
            // texts have been checked by now, so a malformed deleted record still ends the import.
            if ((inact & kInactDeleted) != 0) {
                ++base.deleted;
                return;
            }
            const std::string_view handle = Text(record, kHandle);
            // The values are positional and must keep the order of BoardUser's members: name,
            // handle, city, last call, level, out.
            base.users.push_back({RealNameOr(Text(record, kRealName), handle), std::string(handle),
                                  CityAndState(Text(record, kCity), Text(record, kState)),
                                  WwivCallDate(Text(record, kLastOn)), ByteAt(record, kSlOffset),
                                  (inact & kInactInactive) != 0});
        });
    return base;
}

}  // namespace quivex::import
