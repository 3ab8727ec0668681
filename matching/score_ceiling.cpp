#include "matching/score_ceiling.h"

#include "matching/match_score.h"

namespace quivex {

ScoreCeiling::ScoreCeiling(std::string_view text1) : length1_(text1.size()) {
    for (unsigned char byte : text1) {
        ++counts_[byte];
    }
}

std::int16_t ScoreCeiling::For(std::string_view text2) {
    if (length1_ == 0 || text2.empty()) {
        return length1_ == 0 && text2.empty() ? 100 : 0;
    }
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
    return ScorePercent(2 * shared, length1_ + text2.size());
}

}  // namespace quivex
