/*
 * Counts text 1's bytes once, then bounds the score of each text 2; calls share scratch counts, so
 * one object cannot serve two threads at once.
 */
#include "matching/score_ceiling.h"

#include <algorithm>

#include "matching/match_score.h"

namespace quivex {

ScoreCeiling::ScoreCeiling(std::string_view text1) : length1_(text1.size()) {
    for (const char c : text1) {
        ++counts_[static_cast<unsigned char>(c)];
    }
}

bool ScoreCeiling::CanReach(std::string_view text2, std::int16_t threshold) {
    // As MatchScore scores empty texts; past here lengthSum is not zero.
    if (length1_ == 0 || text2.empty()) {
        return (length1_ == 0 && text2.empty() ? 100 : 0) >= threshold;
    }
    const std::size_t lengthSum = length1_ + text2.size();
    const std::size_t shorter = std::min(length1_, text2.size());
    // Lengths 3 and 9 allow at most 50, so a threshold of 60 skips the byte count.
    return ScorePercent(2 * shorter, lengthSum) >= threshold &&
           SharedBytesCeiling(text2, lengthSum) >= threshold;
}

std::int16_t ScoreCeiling::SharedBytesCeiling(std::string_view text2, std::size_t lengthSum) {
    std::size_t shared = 0;
    for (const char c : text2) {
        const auto byte = static_cast<unsigned char>(c);
        // "aab" and "abbb" share one a and one b: 400 / 7 gives 57.
        if (taken_[byte] < counts_[byte]) {
            ++taken_[byte];
            ++shared;
        }
    }
    // Undoes every increment without a pass over all 256 entries.
    for (const char c : text2) {
        taken_[static_cast<unsigned char>(c)] = 0;
    }
    return ScorePercent(2 * shared, lengthSum);
}

}  // namespace quivex
