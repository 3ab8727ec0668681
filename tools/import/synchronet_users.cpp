/*
 * Reads either of two user file layouts, tab-separated lines or fixed-offset records, chosen by
 * the file's extension. In both, a record is first checked for its shape, then turned into a user
 * or into nothing when its deleted bit is set, and one shared step keeps or counts the result. The
 * first malformed record ends the import with an error, so no partial user base is returned.
 */
#include "tools/import/synchronet_users.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/import/binary_fields.h"
#include "tools/import/source_file.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

// Synchronet keeps its users' texts in code page 437, in user.tab and user.dat alike: they are
// taken as they stand.

constexpr std::uint32_t kMiscDeleted = 0x01;
constexpr std::uint32_t kMiscInactive = 0x40;

// ---- user.tab: one line of 999 characters and a line feed per user, fields between TABs ----

constexpr std::size_t kTabLineLength = 1000;
// Positions counted from 0 in the split line. The highest one sets the size of TabFields, so a
// field further along needs that size raised as well.
enum TabField : std::size_t {
    kTabAlias = 1,
    kTabName = 2,
    kTabLocation = 9,
    kTabMisc = 16,
    kTabLastOn = 30,
    kTabLevel = 49,
};
using TabFields = std::array<std::string_view, kTabLevel + 1>;

// The views point into `line` and live no longer than it does. Splitting stops after field 49, and
// whatever follows is ignored.
TabFields SplitTabLine(std::string_view line) {
    TabFields fields;
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t');
        field = line.substr(0, tab);
        // Without another tab the rest of the line is used up, so the remaining fields come out
        // empty instead of reading past the end.
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    return fields;
}

// CCYYMMDDThhmmssZ, in UTC: the date as it stands.
std::string TabCallDate(std::string_view lastOn) {
    // Starts at 2 to skip the century: "20240315T101500Z" gives 24, 3 and 15.
    const auto year = DigitsAt(lastOn, 2, 2);
    const auto month = DigitsAt(lastOn, 4, 2);
    const auto day = DigitsAt(lastOn, 6, 2);
    if (!year || !month || !day) {
        return {};
    }
    return CallDate(*year, *month, *day);
}

// The cast matters where char is signed: code page 437 letters from 0x80 up would be negative
// there and pass for control bytes.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string ByteText(char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0x0F];
}

void RequireTabLine(const fs::path& source, std::string_view line, std::size_t index) {
    // The first line feed must also be the last byte. One that comes earlier means shorter lines,
    // and none at all gives npos, so both are refused.
    if (line.find('\n') != line.size() - 1) {
        throw UserBaseError(
            source, "line " + std::to_string(index + 1) + " is not 999 characters and a line feed");
    }
}

// Synchronet writes no control byte into the fields the import takes.
void RequireTabFields(const fs::path& source, const TabFields& fields, std::size_t index) {
    // Only the fields that are used are checked; a control byte elsewhere in the line does not
    // stop the import.
    for (const std::size_t taken :
         {kTabAlias, kTabName, kTabLocation, kTabMisc, kTabLastOn, kTabLevel}) {
        const std::string_view field = fields[taken];
        const auto control = std::find_if(field.begin(), field.end(), IsControl);
        if (control != field.end()) {
            throw UserBaseError(source, "line " + std::to_string(index + 1) + ", field " +
                                            std::to_string(taken) + " holds the control byte " +
                                            ByteText(*control) + ": not a Synchronet user.tab");
        }
    }
}

std::optional<BoardUser> UserOfTabLine(const fs::path& source, std::string_view line,
                                       std::size_t index) {
    RequireTabLine(source, line, index);
    // The line feed is dropped before splitting, so it cannot end up in a field.
    const TabFields fields = SplitTabLine(line.substr(0, line.size() - 1));
    RequireTabFields(source, fields, index);
    // Hexadecimal: "40" sets only the inactive bit, while "41" sets the deleted bit too and the
    // user is left out. A field that gives no number counts as 0, neither deleted nor inactive.
    const std::uint32_t misc =
        static_cast<std::uint32_t>(NumberIn(fields[kTabMisc], 16).value_or(0));
    if ((misc & kMiscDeleted) != 0) {
        return std::nullopt;
    }
    // The texts are copied into strings because the fields are views into the reader's block,
    // which is reused after the callback.
    return BoardUser{RealNameOr(fields[kTabName], fields[kTabAlias]),
                     std::string(fields[kTabAlias]),
                     std::string(fields[kTabLocation]),
                     TabCallDate(fields[kTabLastOn]),
                     LevelBits(NumberIn(fields[kTabLevel], 10).value_or(0)),
                     (misc & kMiscInactive) != 0};
}

// ---- user.dat before 3.20: 834-byte records, texts padded with ETX ----

constexpr std::size_t kDatRecordLength = 834;
constexpr char kEtx = '\x03';
// Offset, then width, in bytes from the start of the record; the name follows the alias directly.
constexpr FieldSpan kDatAlias{0, 25};
constexpr FieldSpan kDatName{25, 25};
constexpr FieldSpan kDatLocation{276, 30};
constexpr FieldSpan kDatLastOn{354, 8};  // hex time_t
constexpr FieldSpan kDatLevel{497, 2};
constexpr FieldSpan kDatMisc{538, 8};  // hex

std::string_view DatText(std::string_view record, FieldSpan field) {
    return TextField(record, field, kEtx);
}

// Falls back to 0, which after RequireDatRecord can only stand for a field left blank.
std::int64_t DatNumber(std::string_view record, FieldSpan field, int base) {
    return NumberIn(DatText(record, field), base).value_or(0);
}

// The texts before their ETX padding hold no control byte, the numbers are numbers (or left
// blank), in every record Synchronet writes.
void RequireDatRecord(const fs::path& source, std::string_view record, std::size_t index) {
    auto where = [index] {
        return "record " + std::to_string(index + 1) + " is no Synchronet user: ";
    };
    // The check sees each text only up to its padding, since DatText cuts it there; the ETX bytes
    // themselves would count as control bytes.
    for (const FieldSpan text : {kDatAlias, kDatName, kDatLocation}) {
        const std::string_view value = DatText(record, text);
        if (std::any_of(value.begin(), value.end(), IsControl)) {
            throw UserBaseError(source, where() + "a text at offset " +
                                            std::to_string(text.offset) + " holds a control byte");
        }
    }
    struct Number {
        FieldSpan span;
        int base;
    };
    for (const Number number :
         {Number{kDatLastOn, 16}, Number{kDatLevel, 10}, Number{kDatMisc, 16}}) {
        const std::string_view value = DatText(record, number.span);
        // An empty or all-space number passes. Anything else must parse in its own base, so "1F"
        // is accepted for the hexadecimal fields but not for the decimal level.
        if (value.find_first_not_of(' ') != std::string_view::npos &&
            !NumberIn(value, number.base)) {
            throw UserBaseError(source, where() + "the number at offset " +
                                            std::to_string(number.span.offset) + " is \"" +
                                            std::string(value) + "\"");
        }
    }
}

// Expects a record that has passed RequireDatRecord; it reports no errors of its own, and a bad
// number would silently become 0.
std::optional<BoardUser> UserOfDatRecord(std::string_view record) {
    const auto misc = static_cast<std::uint32_t>(DatNumber(record, kDatMisc, 16));
    if ((misc & kMiscDeleted) != 0) {
        return std::nullopt;
    }
    const std::string_view alias = DatText(record, kDatAlias);
    return BoardUser{RealNameOr(DatText(record, kDatName), alias),
                     std::string(alias),
                     std::string(DatText(record, kDatLocation)),
                     UtcCallDate(DatNumber(record, kDatLastOn, 16)),
                     LevelBits(DatNumber(record, kDatLevel, 10)),
                     (misc & kMiscInactive) != 0};
}

bool IsPre320UserDat(const fs::path& source) {
    std::string extension = source.extension().string();
    for (char& c : extension) {
        // Lowers ASCII letters only, whatever the locale, so "USER.DAT" and "user.dat" are told
        // alike. Any other extension is read as tab lines.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return extension == ".dat";
}

}  // namespace

UserBase ReadSynchronetUsers(const fs::path& source) {
    UserBase base;
    // Both layouts report a deleted user as an empty optional, so the counting is done in this one
    // place.
    auto keep = [&base](std::optional<BoardUser> user) {
        if (user) {
            base.users.push_back(std::move(*user));
        } else {
            ++base.deleted;
        }
    };
    if (IsPre320UserDat(source)) {
        ForEachRecord(source, kDatRecordLength, "834-byte user.dat records",
                      [&](std::string_view record, std::size_t index) {
                          // Runs for deleted records too, since the deleted bit is itself read
                          // from a field that must first prove to be a number. The tab branch
                          // makes its checks inside UserOfTabLine.
                          RequireDatRecord(source, record, index);
                          keep(UserOfDatRecord(record));
                      });
    } else {
        ForEachRecord(source, kTabLineLength,
                      "user.tab lines (999 characters and a line feed each)",
                      [&](std::string_view line, std::size_t index) {
                          keep(UserOfTabLine(source, line, index));
                      });
    }
    return base;
}

}  // namespace quivex::import
