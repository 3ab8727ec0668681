#include "search/match_rules.h"

#include <algorithm>

#include "matching/match_score.h"
#include "matching/score_ceiling.h"
#include "text/matching_fold.h"

namespace quivex {
namespace {

// The next word of `rest`, which loses it and what came before it; empty when none is left.
std::string_view TakeWord(std::string_view& rest) {
    const auto isWordByte = [](char byte) { return IsWordByte(byte); };
    const auto start = std::find_if(rest.begin(), rest.end(), isWordByte);
    const auto end = std::find_if_not(start, rest.end(), isWordByte);
    const std::string_view word(start, end);
    rest = std::string_view(end, rest.end());
    return word;
}

// Two texts whose shorter one has too few bytes to make up the score's share of their lengths.
bool LengthsRuleOutScore(std::size_t length1, std::size_t length2) {
    return ScorePercent(2 * std::min(length1, length2), length1 + length2) < kMatchingScore;
}

}  // namespace

std::vector<std::string> WordsOf(std::string_view folded) {
    std::vector<std::string> words;
    for (std::string_view word = TakeWord(folded); !word.empty(); word = TakeWord(folded)) {
        words.emplace_back(word);
    }
    return words;
}

bool WordLike(std::string_view queryWord, std::string_view fieldWord) {
    if (fieldWord.starts_with(queryWord)) {
        return true;
    }
    // The lengths, and then the bytes the words share regardless of order, rule out most
    // scores at less cost than the score.
    if (LengthsRuleOutScore(queryWord.size(), fieldWord.size()) ||
        !ScoreCeiling(queryWord).CanReach(fieldWord, kMatchingScore)) {
        return false;
    }
    std::int16_t score = 0;
    MatchScore(queryWord, fieldWord, score);
    return score >= kMatchingScore;
}

bool EveryWordLike(std::span<const std::string> queryWords, std::string_view foldedField) {
    if (queryWords.empty()) {
        return false;
    }
    return std::all_of(queryWords.begin(), queryWords.end(), [&](const std::string& queryWord) {
        std::string_view rest = foldedField;
        for (std::string_view word = TakeWord(rest); !word.empty(); word = TakeWord(rest)) {
            if (WordLike(queryWord, word)) {
                return true;
            }
        }
        return false;
    });
}

}  // namespace quivex
