#pragma once

// The values every reader turns its board's fields into.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quivex::import {

// "MM-DD-YY" of a date (only the year's last two digits count); empty when it is no date.
std::string CallDate(int year, int month, int day);
// The date of a 16-bit DOS packed date ((year - 1980) << 9 | month << 5 | day); empty for 0.
std::string DosCallDate(std::uint16_t dosDate);
// The UTC date of a Unix time; empty for 0, a user who never called.
std::string UtcCallDate(std::int64_t unixTime);

// The number that `count` decimal digits at `offset` of the text make; none when they are not
// all digits.
std::optional<int> DigitsAt(std::string_view text, std::size_t offset, std::size_t count);
// The whole text as a number in `base`, blanks around it allowed (and 0x before hex digits); none
// when it is not one.
std::optional<std::int64_t> NumberIn(std::string_view text, int base);

// A level in the record's 16 bits: -32768 to 65535 as they are, numbers beyond clamped.
std::uint16_t LevelBits(std::int64_t level);

// How a board stores its users' texts.
enum class StoredText {
    kCp437,
    kUtf8,
    kEither,  // UTF-8 where the text is valid UTF-8 with a byte over 127, code page 437 otherwise
};
// The text in code page 437, as the users file holds it.
std::string Cp437Text(std::string_view text, StoredText stored);

// The real name, or the handle when there is no real name.
std::string RealNameOr(std::string_view realName, std::string_view handle);

}  // namespace quivex::import
