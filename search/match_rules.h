#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quivex {

// A text search lists a record whose field scores this much against the query's text...
inline constexpr std::int16_t kMatchingScore = 75;
// ...or holds the whole text, for a text of this many bytes or more...
inline constexpr std::size_t kShortestContainedText = 3;
// ...or has, for every word of the text, a word that begins with it or scores this much with it.
// All of it on folded texts (text/matching_fold.h).

// The words of a folded text: its runs of letters and digits, in order.
std::vector<std::string> WordsOf(std::string_view folded);

// Whether the field's word begins with the query's word or scores kMatchingScore with it.
bool WordLike(std::string_view queryWord, std::string_view fieldWord);

// Whether every one of the query's words is like some word of the folded field; never for a
// query without words.
bool EveryWordLike(std::span<const std::string> queryWords, std::string_view foldedField);

}  // namespace quivex
