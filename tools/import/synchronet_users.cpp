#include "tools/import/synchronet_users.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/import/binary_fields.h"
#include "tools/import/source_file.h"
#include "tools/import/user_field_values.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMiscDeleted = 0x01;
constexpr std::uint32_t kMiscInactive = 0x40;

// ---- user.tab: one line of 999 characters and a line feed per user, fields between TABs ----

constexpr std::size_t kTabLineLength = 1000;
enum TabField : std::size_t {
    kTabAlias = 1,
    kTabName = 2,
    kTabLocation = 9,
    kTabMisc = 16,
    kTabLastOn = 30,
    kTabLevel = 49,
};
using TabFields = std::array<std::string_view, kTabLevel + 1>;

TabFields SplitTabLine(std::string_view line) {
    TabFields fields;
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t');
        field = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    return fields;
}

// CCYYMMDDThhmmssZ, in UTC: the date as it stands.
std::string TabCallDate(std::string_view lastOn) {
    const auto year = DigitsAt(lastOn, 2, 2);
    const auto month = DigitsAt(lastOn, 4, 2);
    const auto day = DigitsAt(lastOn, 6, 2);
    if (!year || !month || !day) {
        return {};
    }
    return CallDate(*year, *month, *day);
}

std::optional<BoardUser> UserOfTabLine(const fs::path& source, std::string_view line,
                                       std::size_t index) {
    if (line.find('\n') != line.size() - 1) {
        throw UserBaseError(
            source, "line " + std::to_string(index + 1) + " is not 999 characters and a line feed");
    }
    const TabFields fields = SplitTabLine(line.substr(0, line.size() - 1));
    const std::uint32_t misc =
        static_cast<std::uint32_t>(NumberIn(fields[kTabMisc], 16).value_or(0));
    if ((misc & kMiscDeleted) != 0) {
        return std::nullopt;
    }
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
constexpr FieldSpan kDatAlias{0, 25};
constexpr FieldSpan kDatName{25, 25};
constexpr FieldSpan kDatLocation{276, 30};
constexpr FieldSpan kDatLastOn{354, 8};  // hex time_t
constexpr FieldSpan kDatLevel{497, 2};
constexpr FieldSpan kDatMisc{538, 8};  // hex

std::string_view DatText(std::string_view record, FieldSpan field) {
    return TextField(record, field, kEtx);
}

std::int64_t DatNumber(std::string_view record, FieldSpan field, int base) {
    return NumberIn(DatText(record, field), base).value_or(0);
}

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
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return extension == ".dat";
}

}  // namespace

std::vector<BoardUser> ReadSynchronetUsers(const fs::path& source) {
    std::vector<BoardUser> users;
    auto keep = [&users](std::optional<BoardUser> user) {
        if (user) {
            users.push_back(std::move(*user));
        }
    };
    if (IsPre320UserDat(source)) {
        ForEachRecord(source, kDatRecordLength, "834-byte user.dat records",
                      [&](std::string_view record, std::size_t) { keep(UserOfDatRecord(record)); });
    } else {
        ForEachRecord(source, kTabLineLength,
                      "user.tab lines (999 characters and a line feed each)",
                      [&](std::string_view line, std::size_t index) {
                          keep(UserOfTabLine(source, line, index));
                      });
    }
    return users;
}

}  // namespace quivex::import
