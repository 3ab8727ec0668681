#include "search/field_sieve.h"

#include <algorithm>
#include <bit>

#include "matching/match_score.h"

namespace quivex {
namespace {

// Bits 0 to count - 1, for count < 32.
std::uint32_t LowBits(std::size_t count) {
    return (std::uint32_t{1} << count) - 1;
}

// The text's first two bytes side by side, at a place that leaves room for the rest of it. A
// field too short for the text has no such place, which needs no branch on its length.
bool MayContain(const ByteBlock& upper, std::size_t length, std::size_t textLength,
                const std::array<ByteBlock, 2>& textStart) {
    if (textLength < kShortestContainedText) {
        return false;
    }
    const std::uint32_t places = length >= textLength ? LowBits(length - textLength + 1) : 0;
    const std::uint32_t pairs = upper.Holding(textStart[0]) & upper.Holding(textStart[1]) >> 1;
    return (pairs & places) != 0;
}

// Every run of the score pairs equal bytes, so no score is higher than the field's bytes that
// occur in the text at all allow: `needed` of them, more than the field has when none would do.
bool MayScore(const ByteBlock& upper, std::size_t length, std::span<const ByteBlock> textBytes,
              std::size_t needed) {
    if (needed > length) {
        return false;
    }
    const std::uint32_t found = upper.HoldingAnyOf(textBytes) & LowBits(length);
    return static_cast<std::size_t>(std::popcount(found)) >= needed;
}

}  // namespace

FieldSieve::FieldSieve(std::string_view key, std::string_view upperText)
    : keyStart_(key), text_(upperText), textStart_{ByteBlock::Filled(0), ByteBlock::Filled(0)} {
    for (std::size_t i = 0; i < std::min(textStart_.size(), upperText.size()); ++i) {
        textStart_[i] = ByteBlock::Filled(static_cast<std::uint8_t>(upperText[i]));
    }
    std::string seen;
    for (const char byte : upperText) {
        if (seen.find(byte) == std::string::npos) {
            seen += byte;
            textBytes_.push_back(ByteBlock::Filled(static_cast<std::uint8_t>(byte)));
        }
    }
    for (std::size_t length = 0; length < ByteBlock::kSize; ++length) {
        neededShared_[length] = FewestSharedToScore(length);
    }
}

FieldChances FieldSieve::Chances(const UserRecord& record, int fieldPos) const {
    const auto start = static_cast<std::size_t>(fieldPos - 1);
    if (kRecordSize - start < ByteBlock::kSize) {
        return {};
    }
    const std::uint8_t* bytes = record.bytes.data() + start;
    const ByteBlock block(bytes);
    const std::uint32_t nuls = block.Holding(0);
    if (nuls == 0) {
        return {};
    }
    const auto length = static_cast<std::size_t>(std::countr_zero(nuls));
    const ByteBlock upper = block.UpperCased();
    // All three are worked out, rather than one until it says yes: which of them a record
    // passes cannot be foreseen, and a wrong guess of the processor costs more than the work.
    return {!keyStart_.RulesOut({reinterpret_cast<const char*>(bytes), length}),
            MayContain(upper, length, text_.size(), textStart_),
            MayScore(upper, length, textBytes_, neededShared_[length])};
}

// One loop over the records, most of which a text search passes over here and no further; it
// is flattened, Chances and all it calls taken into it, so that no call is made per record and
// the query's data stays at hand.
[[gnu::flatten]] std::size_t FieldSieve::RuledOutAtEnd(std::span<const UserRecord> records,
                                                       int fieldPos) const {
    std::size_t ruledOut = 0;
    while (ruledOut < records.size() &&
           !Chances(records[records.size() - 1 - ruledOut], fieldPos).Any()) {
        ++ruledOut;
    }
    return ruledOut;
}

// More than any field in the block has when no number would do.
std::size_t FieldSieve::FewestSharedToScore(std::size_t length) const {
    if (text_.empty() && length == 0) {
        return 0;  // two empty texts score 100
    }
    for (std::size_t shared = 0; shared <= std::min(length, text_.size()); ++shared) {
        if (ScorePercent(2 * shared, text_.size() + length) >= kMatchingScore) {
            return shared;
        }
    }
    return ByteBlock::kSize;
}

}  // namespace quivex
