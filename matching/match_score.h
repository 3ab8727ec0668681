#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quivex {

// Similarity of two texts from 0 to 100 (gestalt pattern matching after Ratcliff/Obershelp, with a
// faster longest-run scan). Bytes compare exactly; swapping the texts can change the score.
void MatchScore(std::string_view text1, std::string_view text2, int16_t& score);

// The score of `total` matched characters (twice each run's length) over two texts whose lengths
// add up to lengthSum.
std::int16_t ScorePercent(std::size_t total, std::size_t lengthSum);

}  // namespace quivex
