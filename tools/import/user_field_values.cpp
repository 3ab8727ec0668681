/*
 * Converts the raw dates, numbers, levels and texts of the boards' user bases into the forms the
 * users file needs. The DOS and Unix date functions only unpack their input and leave range checks
 * and layout to CallDate. Input that makes no value gives an empty string or an empty optional
 * rather than an exception, so each reader decides what that means.
 */
#include "tools/import/user_field_values.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "text/cp437.h"

namespace quivex::import {

std::string CallDate(int year, int month, int day) {
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    std::string text = "00-00-00";
    auto put = [&text](std::size_t at, int value) {
        // The % 10 drops hundreds and thousands, so 1998 is put as "98" and 2005 as "05".
        text[at] = static_cast<char>('0' + value / 10 % 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    put(0, month);
    put(3, day);
    put(6, year);
    return text;
}

std::string DosCallDate(std::uint16_t dosDate) {
    // 9393 unpacks to 18, 5 and 17, which gives "05-17-98". For 0 the month and day are 0, which
    // CallDate turns into empty text.
    return CallDate(1980 + (dosDate >> 9), dosDate >> 5 & 0x0F, dosDate & 0x1F);
}

std::string UtcCallDate(std::int64_t unixTime) {
    if (unixTime == 0) {
        return {};
    }
    using namespace std::chrono;
    // floor rounds towards the past, so times before 1970 also land on their own day: -1 is
    // 12-31-69.
    const year_month_day date{floor<days>(sys_seconds{seconds{unixTime}})};
    return CallDate(static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                    static_cast<int>(unsigned{date.day()}));
}

std::optional<int> DigitsAt(std::string_view text, std::size_t offset, std::size_t count) {
    // Must come before substr, which throws on an offset past the end and silently shortens a
    // count that runs over it. The sum in an int has room for nine digits of any value.
    if (offset + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (const char digit : text.substr(offset, count)) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + (digit - '0');
    }
    return value;
}

std::optional<std::int64_t> NumberIn(std::string_view text, int base) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Refuses trailing characters as well as overflow: "12x" stops early and gives none. A bare
    // "0x" has nothing left to parse and gives none too.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::uint16_t LevelBits(std::int64_t level) {
    // Negative levels keep their two's complement bits, so -1 and 65535 both become 0xFFFF; 70000
    // is clamped to 65535.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(level, -32768, 65535));
}

std::string Cp437Text(std::string_view text, StoredText stored) {
    const bool utf8 =
        stored == StoredText::kUtf8 || (stored == StoredText::kEither && IsUtf8BeyondAscii(text));
    return utf8 ? Cp437OfUtf8(text) : std::string(text);
}

std::string RealNameOr(std::string_view realName, std::string_view handle) {
    return std::string(realName.empty() ? handle : realName);
}

}  // namespace quivex::import
