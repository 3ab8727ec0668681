#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quivex {

enum class NumberWidth { k16, k32 };

// A number as written at the start of a text: decimal (sign, fraction, exponent), or "&H" hex /
// "&O" octal digits. Text that does not begin with a number is the decimal 0.
struct NumberText {
    bool found = false;  // whether the text begins with a number at all
    bool radix = false;
    double decimal = 0;
    std::uint64_t bits = 0;  // radix digits, kept modulo 2^64
};

NumberText ScanNumber(std::string_view text);

// The value a field of that width holds: decimals rounded half to even, a decimal out of range
// a run-time error; radix digits beyond the width wrap (&HFFFF in 16 bits is -1).
std::int32_t FieldValue(const NumberText& number, NumberWidth width);

// The number a text begins with, unrounded; radix digits taken as a 16-bit field.
double UnroundedValue(std::string_view text);
// The same, or none when the text does not begin with a number.
std::optional<double> UnroundedNumber(std::string_view text);

}  // namespace quivex
