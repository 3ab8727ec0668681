#include "tools/users_file_shape.h"

#include <algorithm>
#include <array>

#include "records/user_record.h"
#include "tools/import/sqlite_source.h"
#include "tools/users_record.h"

namespace quivex::tools {
namespace {

// The bytes between the fields, counted from 1: after the level, and after the flags.
struct Gap {
    int first;
    int last;
};
constexpr std::array<Gap, 2> kGaps = {
    {{kSecLevelPos + 2, kOutFlagPos - 1}, {kDelFlagPos + 2, kAliasPos - 1}}};

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string_view Span(std::string_view record, int first, std::size_t count) {
    return record.substr(static_cast<std::size_t>(first - 1), count);
}

// The text of the field, when a NUL ends it within the field and no control byte is in it.
bool HoldsText(std::string_view record, const TextColumn& column, bool& named) {
    const std::string_view field = Span(record, column.position, FieldRoom(column.position));
    const std::size_t end = field.find('\0');
    if (end == std::string_view::npos) {
        return false;
    }
    named = named || (column.position == kNamePos && end > 0);
    return std::none_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end), IsControl);
}

bool IsFlag(std::string_view record, int position) {
    const std::string_view word = Span(record, position, 2);
    return (word[0] == '\0' || word[0] == '\1') && word[1] == '\0';
}

bool IsBlank(std::string_view record, const Gap& gap) {
    const std::string_view bytes =
        Span(record, gap.first, static_cast<std::size_t>(gap.last - gap.first + 1));
    return bytes.find_first_not_of('\0') == std::string_view::npos;
}

bool IsRecord(std::string_view record, bool& named) {
    return std::all_of(
               kTextColumns.begin(), kTextColumns.end(),
               [&](const TextColumn& column) { return HoldsText(record, column, named); }) &&
           IsFlag(record, kOutFlagPos) && IsFlag(record, kDelFlagPos) &&
           std::all_of(kGaps.begin(), kGaps.end(),
                       [&](const Gap& gap) { return IsBlank(record, gap); });
}

}  // namespace

bool IsUsersFile(std::string_view head, std::uint64_t size) {
    // A database's first page can be all but empty, and a page is a whole number of records.
    if (size == 0 || size % kRecordSize != 0 || import::StartsAsSqliteDatabase(head)) {
        return false;
    }
    head = head.substr(0, std::min(head.size(), kRecordsLookedAt * kRecordSize));
    head.remove_suffix(head.size() % kRecordSize);
    bool named = false;
    for (std::size_t at = 0; at < head.size(); at += kRecordSize) {
        if (!IsRecord(head.substr(at, kRecordSize), named)) {
            return false;
        }
    }
    return named;
}

}  // namespace quivex::tools
