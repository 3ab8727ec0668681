#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "matching/score_ceiling.h"
#include "records/user_record.h"
#include "search/field_sieve.h"
#include "search/search_query.h"

namespace quivex {

// Whether a record is listed and, in a text search, the score that orders the listing.
struct Verdict {
    bool passes = false;
    std::int16_t score = 0;
};

// The search's decision on a record: the level comparison, or the text search's tests on the
// folded field, behind a sieve that rules out most records at a glance and a ceiling that spares
// most scores. Prepared once per search.
class RecordFilter {
public:
    explicit RecordFilter(const SearchQuery& query);

    // Whether the listing goes by score; a level search lists in the scan's order.
    bool OrdersByScore() const { return !query_.secSearch; }
    // The verdict on one record; a run-time error when a field it must read has no NUL.
    Verdict Test(const UserRecord& record);

    // For the walk through the file: how many records at the end of `records`, counted from the
    // last, fail at a glance; `next` gets what the glance saw of the one before them...
    std::size_t FailingAtEnd(std::span<const UserRecord> records, FieldChances& next) const;
    // ...for its verdict, which takes that up rather than look again.
    Verdict Decide(const UserRecord& record, const FieldChances& chances);

private:
    Verdict LevelVerdict(const UserRecord& record) const;
    Verdict TextVerdict(const UserRecord& record, const FieldChances& chances);

    const SearchQuery& query_;
    std::string folded_;              // the query's text as every comparison takes it
    std::vector<std::string> words_;  // and its words
    FieldSieve sieve_;
    ScoreCeiling ceiling_;
    std::optional<double> number_;  // the level search's number, when its text is one
};

}  // namespace quivex
