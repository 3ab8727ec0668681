#include "search/record_filter.h"

#include <array>
#include <string_view>

#include "matching/match_score.h"
#include "matching/sound_key.h"
#include "search/match_rules.h"
#include "text/matching_fold.h"
#include "text/number_rules.h"

namespace quivex {

RecordFilter::RecordFilter(const SearchQuery& query)
    : query_(query),
      folded_(MatchingFold(query.text)),
      words_(WordsOf(folded_)),
      sieve_(query.key, folded_, words_),
      ceiling_(folded_),
      number_(query.secSearch ? UnroundedNumber(query.text) : std::nullopt) {}

Verdict RecordFilter::Test(const UserRecord& record) {
    return Decide(record,
                  query_.secSearch ? FieldChances{} : sieve_.Chances(record, query_.fieldPos));
}

std::size_t RecordFilter::FailingAtEnd(std::span<const UserRecord> records,
                                       FieldChances& next) const {
    if (query_.secSearch) {
        next = {};
        return 0;
    }
    return sieve_.RuledOutAtEnd(records, query_.fieldPos, next);
}

Verdict RecordFilter::Decide(const UserRecord& record, const FieldChances& chances) {
    return query_.secSearch ? LevelVerdict(record) : TextVerdict(record, chances);
}

// Levels compare as numbers: #7, #07 and #7.0 are all level 7, and a text that is no number is
// no level at all, though "+" and "-" take it as 0.
Verdict RecordFilter::LevelVerdict(const UserRecord& record) const {
    const std::int16_t level = SecLevel(record);
    const double number = number_.value_or(0);
    const bool same = number_ && level == *number_;
    return {(same && !query_.lessThan) || (query_.orGreater && (same || level > number)) ||
                (query_.lessThan && level < number),
            0};
}

// The tests the sieve left open, each on the folded field; the score is worked out once, for
// the order, whenever the record is listed or could score its way in.
Verdict RecordFilter::TextVerdict(const UserRecord& record, const FieldChances& chances) {
    if (!chances.Any()) {
        return {};
    }
    const std::string_view field = FieldText(record, query_.fieldPos);
    std::array<char, 2 * kRecordSize> room;
    const std::string_view folded = MatchingFoldInto(field, room);
    const bool passes = (chances.key && SoundKeyEquals(folded, query_.key)) ||
                        (chances.containment && folded_.size() >= kShortestContainedText &&
                         folded.find(folded_) != std::string_view::npos) ||
                        (chances.words && EveryWordLike(words_, folded));
    if (!passes && !(chances.score && ceiling_.CanReach(folded, kMatchingScore))) {
        return {};
    }
    std::int16_t score = 0;
    MatchScore(folded_, folded, score);
    return {passes || score >= kMatchingScore, score};
}

}  // namespace quivex
