#include "matching/score_ceiling.h"

#include <algorithm>

#include "matching/match_score.h"

namespace quivex {

ScoreCeiling::ScoreCeiling(std::string_view text1) : length1_(text1.size()) {
    for (unsigned char byte : text1) {
        ++counts_[byte];
    }
}

bool ScoreCeiling::CanReach(std::string_view text2, std::int16_t threshold) {
    if (length1_ == 0 || text2.empty()) {
        return (length1_ == 0 && text2.empty() ? 100 : 0) >= threshold;
    }
    const std::size_t lengthSum = length1_ + text2.size();
    const std::size_t shorter = std::min(length1_, text2.size());
    return ScorePercent(2 * shorter, lengthSum) >= threshold &&
           SharedBytesCeiling(text2, lengthSum) >= threshold;
}

std::int16_t ScoreCeiling::SharedBytesCeiling(std::string_view text2, std::size_t lengthSum) {
    std::size_t shared = 0;
    for (unsigned char byte : text2) {
        if (taken_[byte] < counts_[byte]) {
            ++taken_[byte];
            ++shared;
        }
    }
    for (unsigned char byte : text2) {
        taken_[byte] = 0;
    }
    return ScorePercent(2 * shared, lengthSum);
}

}  // namespace quivex
