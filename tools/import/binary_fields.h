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

// Where a field of a record lies.
struct FieldSpan {
    std::size_t offset;
    std::size_t width;  // of a Pascal String[width], its characters without the length byte
};

// A field's span with the name a refusal gives it.
struct NamedSpan {
    const char* name;
    FieldSpan span;
};

// A text field that ends at its first `end` byte, or fills its span.
inline std::string_view TextField(std::string_view record, FieldSpan span, char end) {
    const std::string_view field = record.substr(span.offset, span.width);
    return field.substr(0, field.find(end));
}

// Whether a Pascal String[width]'s length byte is within its width, as a board writes it.
inline bool PascalLengthFits(std::string_view record, FieldSpan span) {
    return ByteAt(record, span.offset) <= span.width;
}

// Whether a text of `span.width` bytes is ended by an `end` byte within them.
inline bool IsEndedWithin(std::string_view record, FieldSpan span, char end) {
    return record.substr(span.offset, span.width).find(end) != std::string_view::npos;
}

// A Pascal String[width]: a length byte, then that many characters (never more than width).
inline std::string_view PascalString(std::string_view record, FieldSpan span) {
    const std::size_t length = ByteAt(record, span.offset);
    return record.substr(span.offset + 1, length < span.width ? length : span.width);
}

}  // namespace quivex::import
