#pragma once

#include <string>
#include <string_view>

namespace quivex {

// Upper-casing changes only the bytes "a" to "z"; every other byte stays as it is.
inline char UpperCaseByte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string UpperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = UpperCaseByte(c);
    }
    return upper;
}

}  // namespace quivex
