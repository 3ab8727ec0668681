/*
 * Reads numbers in two steps: ScanNumber takes the longest start of a text that reads as a number,
 * and FieldValue fits it to a 16- or 32-bit field. Hex and octal digits travel as raw bits and
 * wrap; decimals travel as a double and are rounded and range-checked. UnroundedNumber leaves
 * decimals as scanned and passes only radix digits through FieldValue.
 */
#include "text/number_rules.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/run_time_error.h"

namespace quivex {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 99 lies above both bases, so a character that is no digit fails the last comparison just as "8"
// in octal does, and both give -1.
int DigitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    }
    return value < base ? value : -1;
}

// Stops at the first character that is no digit of the base: "1FZ" in hex gives 1, then 1 * 16 +
// 15 = 31. With no digit at all the result is radix but not found, with bits 0.
NumberText ScanRadix(std::string_view digits, int base) {
    NumberText number;
    number.radix = true;
    for (char c : digits) {
        const int value = DigitValue(c, base);
        if (value < 0) {
            break;
        }
        number.bits = number.bits * static_cast<unsigned>(base) + static_cast<unsigned>(value);
        number.found = true;
    }
    return number;
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at;
}

// Copies the longest prefix that reads as a decimal number, with "D" exponents written as "E".
std::string DecimalPrefix(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t integerStart = at;
    at = SkipDigits(text, at);
    bool anyDigit = at > integerStart;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fractionStart = at + 1;
        at = SkipDigits(text, fractionStart);
        anyDigit = anyDigit || at > fractionStart;
    }
    if (!anyDigit) {
        return {};
    }
    std::string prefix(text.substr(0, at));
    // An exponent counts only with a digit in it: "1.5D+3" becomes "1.5E+3", which strtod can
    // read, while "2E+" stays "2".
    if (at < text.size() &&
        (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        if (exponentEnd > exponent) {
            prefix += 'E';
            prefix += text.substr(at + 1, exponentEnd - at - 1);
        }
    }
    return prefix;
}

}  // namespace

NumberText ScanNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (text.size() >= 2 && text[0] == '&') {
        if (text[1] == 'H' || text[1] == 'h') {
            return ScanRadix(text.substr(2), 16);
        }
        if (text[1] == 'O' || text[1] == 'o') {
            return ScanRadix(text.substr(2), 8);
        }
    }
    NumberText number;
    // strtod gets only this prefix, since from the raw text it would also accept "inf", "nan" and
    // "0x10".
    const std::string prefix = DecimalPrefix(text);
    if (!prefix.empty()) {
        number.found = true;
        number.decimal = std::strtod(prefix.c_str(), nullptr);
    }
    return number;
}

std::int32_t FieldValue(const NumberText& number, NumberWidth width) {
    if (number.radix) {
        // Higher bits are dropped and the rest read as signed: &H18000 in 16 bits keeps &H8000,
        // which is -32768.
        return width == NumberWidth::k16 ? static_cast<std::int16_t>(number.bits & 0xFFFF)
                                         : static_cast<std::int32_t>(number.bits & 0xFFFFFFFF);
    }
    const double lowest = width == NumberWidth::k16 ? -32768.0 : -2147483648.0;
    const double highest = width == NumberWidth::k16 ? 32767.0 : 2147483647.0;
    // Rounding comes before the range check: 32767.4 fits 16 bits as 32767, but 32767.5 becomes
    // 32768 and throws. The check must precede the cast, which is undefined for a double out of
    // range.
    const double rounded = std::nearbyint(number.decimal);  // the default mode: half to even
    if (!(rounded >= lowest && rounded <= highest)) {
        throw RunTimeError("number out of range");
    }
    return static_cast<std::int32_t>(rounded);
}

double UnroundedValue(std::string_view text) {
    return UnroundedNumber(text).value_or(0);
}

std::optional<double> UnroundedNumber(std::string_view text) {
    const NumberText number = ScanNumber(text);
    if (!number.found) {
        return std::nullopt;
    }
    return number.radix ? FieldValue(number, NumberWidth::k16) : number.decimal;
}

}  // namespace quivex
