#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quivex {

// The form in which the search compares texts: "a" to "z" upper-cased and code page 437's
// accented letters as their base letters (Ü as U, ñ as N, æ as AE, ß as SS), so that a caller
// need not type accents. Every other byte stays as it is.
std::string MatchingFold(std::string_view text);

// The same into `out`, which has room for two bytes a byte of `text` (the most a byte becomes);
// returns the folded text.
std::string_view MatchingFoldInto(std::string_view text, std::span<char> out);

// A letter or digit of a folded text: words are the runs of them.
inline bool IsWordByte(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

}  // namespace quivex
