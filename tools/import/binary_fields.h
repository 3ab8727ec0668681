#pragma once

// Fields of the fixed-size records of the boards' flat user bases, all little-endian.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quivex::import {

inline std::uint8_t ByteAt(std::string_view record, std::size_t offset) {
    return static_cast<std::uint8_t>(record[offset]);
}

inline std::uint16_t WordAt(std::string_view record, std::size_t offset) {
    return static_cast<std::uint16_t>(ByteAt(record, offset) | ByteAt(record, offset + 1) << 8);
}

inline std::uint32_t LongAt(std::string_view record, std::size_t offset) {
    return WordAt(record, offset) | static_cast<std::uint32_t>(WordAt(record, offset + 2)) << 16;
}

// A text field of `width` bytes that ends at its first `end` byte, or fills the field.
inline std::string_view TextField(std::string_view record, std::size_t offset, std::size_t width,
                                  char end) {
    const std::string_view field = record.substr(offset, width);
    return field.substr(0, field.find(end));
}

// A Pascal String[width]: a length byte, then that many characters (never more than width).
inline std::string_view PascalString(std::string_view record, std::size_t offset,
                                     std::size_t width) {
    const std::size_t length = ByteAt(record, offset);
    return record.substr(offset + 1, length < width ? length : width);
}

}  // namespace quivex::import
