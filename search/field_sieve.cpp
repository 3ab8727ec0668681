#include "search/field_sieve.h"

#include <algorithm>
#include <bit>

#include "matching/match_score.h"
#include "search/match_rules.h"

namespace quivex {
namespace {

// Two texts with no pair of bytes side by side in common share only runs of one byte, each
// apart from the next in one text at least; so they score enough only when their lengths add
// up to this at most.
constexpr std::size_t kLongestPairlessMatch = 8;

// The bits set, counted in a few steps of the word itself: the build targets processors that
// may lack an instruction for it, and a call a record would cost more than the sieve saves.
std::size_t CountOnes(std::uint32_t bits) {
    bits = bits - (bits >> 1 & 0x55555555u);
    bits = (bits & 0x33333333u) + (bits >> 2 & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
}

// Bits 0 to count - 1, for count < 32.
std::uint32_t LowBits(std::size_t count) {
    return (std::uint32_t{1} << count) - 1;
}

// The fewest bytes that a text of length2 must share with one of length1 for the score.
std::size_t SharedToScore(std::size_t length1, std::size_t length2) {
    std::size_t shared = 1;
    while (shared <= std::min(length1, length2) &&
           ScorePercent(2 * shared, length1 + length2) < kMatchingScore) {
        ++shared;
    }
    return shared;
}

#if defined(QUIVEX_TEXT_SSE2)
// The text's bytes side by side, each pair once or more.
std::vector<std::array<char, 2>> BytesSideBySide(std::string_view text) {
    std::vector<std::array<char, 2>> pairs;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        pairs.push_back({text[i], text[i + 1]});
    }
    return pairs;
}

// The text's bytes followed by its letters in lower case.
std::string InBothCases(std::string_view upper) {
    std::string both(upper);
    for (const char byte : upper) {
        if (byte >= 'A' && byte <= 'Z') {
            both += static_cast<char>(byte - 'A' + 'a');
        }
    }
    return both;
}
#endif

// Whether that many runs of one byte can lie apart in two texts of these lengths, each run
// apart from the next in one text at least.
bool RunsFitApart(std::size_t runs, std::size_t length1, std::size_t length2) {
    return 3 * runs <= length1 + length2 + 1;
}

}  // namespace

FieldSieve::FieldSieve(std::string_view key, std::string_view foldedText,
                       std::span<const std::string> words)
    : key_(key),
      keyStart_(key),
      textLength_(foldedText.size())
#if defined(QUIVEX_TEXT_SSE2)
      ,
      textSet_(InBothCases(foldedText)),
      textPairs_(BytesSideBySide(foldedText))
#endif
{
    for (const char byte : foldedText) {
        if (distinct_.find(byte) == std::string::npos) {
            distinct_ += byte;
            blocks_.push_back(ByteBlock::Filled(static_cast<std::uint8_t>(byte)));
        }
    }
    for (std::size_t i = 0; i < std::min(textStart_.size(), foldedText.size()); ++i) {
        textStart_[i] = IndexOf(foldedText[i]);
    }
    pairsInText_ = PairsOf(foldedText);
    for (const std::string& word : words) {
        words_.push_back(NeedsOf(word));
        const WordNeeds& needs = words_.back();
        fewestForWords_ = std::max<std::size_t>(
            fewestForWords_,
            *std::min_element(needs.fewestShared.begin() + 1, needs.fewestShared.end()));
        for (std::size_t length = 0; length < ByteBlock::kSize; ++length) {
            fewestInAWord_[length] = std::min(fewestInAWord_[length], needs.fewestShared[length]);
        }
    }
    // Whether the words may be like the field's with no pair of a word's bytes side by side: each
    // has one byte only, or is short enough to score with runs of one byte.
    const bool wordsWithoutAPair =
        !words_.empty() && std::all_of(words_.begin(), words_.end(), [](const WordNeeds& word) {
            return word.pairs.empty() || word.pairlessLengths != 0;
        });
    for (std::size_t length = 0; length < ByteBlock::kSize; ++length) {
        std::size_t shared = 0;
        while (shared <= std::min(length, textLength_) &&
               ScorePercent(2 * shared, textLength_ + length) < kMatchingScore) {
            ++shared;
        }
        // More than any field in the block has when no number would do.
        neededShared_[length] = shared <= std::min(length, textLength_) ? shared : ByteBlock::kSize;
        // Every byte of a field that holds the text is one of the text's.
        const bool mayHold = textLength_ >= kShortestContainedText && length >= textLength_;
        fewestForAny_[length] =
            std::min({mayHold ? textLength_ : ByteBlock::kSize, neededShared_[length],
                      words_.empty() ? ByteBlock::kSize : fewestForWords_});
        // Holding the text takes a pair of its bytes, its first two; so does a score, but for
        // short texts and fields.
        const bool scoreWithoutAPair =
            neededShared_[length] <= length && textLength_ + length <= kLongestPairlessMatch;
        needsAPair_[length] = !wordsWithoutAPair && !scoreWithoutAPair;
    }
}

std::uint8_t FieldSieve::IndexOf(char byte) const {
    return static_cast<std::uint8_t>(distinct_.find(byte));
}

std::vector<FieldSieve::Pair> FieldSieve::PairsOf(std::string_view text) const {
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const Pair pair{IndexOf(text[i]), IndexOf(text[i + 1])};
        if (std::none_of(pairs.begin(), pairs.end(), [&](const Pair& known) {
                return known.first == pair.first && known.second == pair.second;
            })) {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

FieldSieve::WordNeeds FieldSieve::NeedsOf(std::string_view word) const {
    WordNeeds needs{{}, PairsOf(word), {}, 0};
    for (const char byte : word) {
        const std::uint8_t index = IndexOf(byte);
        if (std::find(needs.bytes.begin(), needs.bytes.end(), index) == needs.bytes.end()) {
            needs.bytes.push_back(index);
        }
    }
    needs.fewestShared.fill(kCannot);
    for (std::size_t length = 1; length < ByteBlock::kSize; ++length) {
        std::size_t fewest = length >= word.size() ? word.size() : kCannot;  // it begins with it
        const std::size_t toScore = SharedToScore(word.size(), length);
        if (toScore <= std::min(word.size(), length)) {
            fewest = std::min(fewest, toScore);
            if (word.size() + length <= kLongestPairlessMatch &&
                RunsFitApart(toScore, word.size(), length)) {
                needs.pairlessLengths |= std::uint32_t{1} << length;
            }
        }
        needs.fewestShared[length] = static_cast<std::uint8_t>(fewest);
    }
    return needs;
}

std::uint32_t FieldSieve::PairsAt(const ByteBits& at, std::span<const Pair> pairs) {
    std::uint32_t found = 0;
    for (const Pair& pair : pairs) {
        found |= at[pair.first] & at[pair.second] >> 1;
    }
    return found;
}

// A field word that begins with the query's word, or scores enough with it, holds enough of the
// query word's bytes, and a pair of them side by side: but for a query word of one byte, which
// must begin a field word, and for short words that may score with runs of one byte.
bool FieldSieve::MayBeLike(const WordNeeds& word, const ByteBits& at,
                           std::uint32_t wordBytes) const {
    const std::uint32_t starts = wordBytes & ~(wordBytes << 1);
    if (word.pairs.empty()) {
        return (at[word.bytes.front()] & starts) != 0;
    }
    std::uint32_t pairs = PairsAt(at, word.pairs);
    if (pairs == 0 && word.pairlessLengths == 0) {
        return false;
    }
    const std::uint32_t ends = wordBytes & ~(wordBytes >> 1);
    std::uint32_t ofWord = 0;
    for (const std::uint8_t index : word.bytes) {
        ofWord |= at[index];
    }
    // Whether the field word from `first` to `last` holds enough of the query word's bytes.
    const auto holdsEnough = [&](int first, int last) {
        const auto length = static_cast<std::size_t>(last - first + 1);
        const std::uint32_t inside =
            LowBits(static_cast<std::size_t>(last) + 1) & ~LowBits(static_cast<std::size_t>(first));
        return CountOnes(ofWord & inside) >= word.fewestShared[length];
    };
    while (pairs != 0) {
        const auto hit = static_cast<std::size_t>(std::countr_zero(pairs));
        const int first = 31 - std::countl_zero(starts & LowBits(hit + 1));
        const int last = std::countr_zero(ends & ~LowBits(hit));
        if (holdsEnough(first, last)) {
            return true;
        }
        pairs &= ~LowBits(static_cast<std::size_t>(last) + 1);  // the word's other pairs
    }
    for (std::uint32_t rest = starts; rest != 0 && word.pairlessLengths != 0; rest &= rest - 1) {
        const int first = std::countr_zero(rest);
        const int last = std::countr_zero(ends & ~LowBits(static_cast<std::size_t>(first)));
        if ((word.pairlessLengths >> (last - first + 1) & 1) != 0 && holdsEnough(first, last)) {
            return true;
        }
    }
    return false;
}

FieldChances FieldSieve::Chances(const UserRecord& record, int fieldPos) const {
    return ChancesBy<TextBytesBy::kComparing>(record, fieldPos);
}

template <FieldSieve::TextBytesBy kBy>
FieldChances FieldSieve::ChancesBy(const UserRecord& record, int fieldPos) const {
    const auto start = static_cast<std::size_t>(fieldPos - 1);
    if (kRecordSize - start < ByteBlock::kSize) {
        return {};
    }
    const std::uint8_t* bytes = record.bytes.data() + start;
    const Glance glance = GlanceAt<kBy>(bytes);
    if (glance.nuls == 0) {
        return {};
    }
    const auto length = static_cast<std::size_t>(std::countr_zero(glance.nuls));
    const std::uint32_t inField = LowBits(length);
    if ((glance.highBytes & inField) != 0) {
        return {};
    }
    const std::uint32_t anyByte = glance.textBytes & inField;
    // The processors that look the bytes up in one step also count bits in one instruction.
    const std::size_t textBytes = kBy == TextBytesBy::kSetLookUp
                                      ? static_cast<std::size_t>(std::popcount(anyByte))
                                      : CountOnes(anyByte);
    // The key start rules out most fields at a glance; the few it leaves have their key compared
    // here, digit by digit, as their bytes fold only by case.
    const bool key = !keyStart_.RulesOutAt(bytes, length) &&
                     SoundKeyEquals({reinterpret_cast<const char*>(bytes), length}, key_);
    // Most fields hold too few of the text's bytes to hold the text, score enough or have words
    // like its words, and need no look at where the bytes are.
    if (textBytes < fewestForAny_[length]) {
        return {key, false, false, false};
    }
#if defined(QUIVEX_TEXT_SSE2)
    if constexpr (kBy == TextBytesBy::kSetLookUp) {
        WideByteBlock upper(bytes);
        // Of the fields that hold enough of the text's bytes, most hold none of its pairs, and
        // CloserLook would find it out at a higher cost.
        if (needsAPair_[length] && (upper.HoldingAnyPairOf(textPairs_) & inField >> 1) == 0) {
            return {key, false, false, false};
        }
        upper.UpperCase();
        return CloserLook(upper, length, anyByte, key);
    }
#endif
    return CloserLook(ByteBlock(bytes).UpperCased(), length, anyByte, key);
}

// Whether a word of the field holds enough of the text's bytes to be like one of its words.
bool FieldSieve::SomeWordHoldsEnough(std::uint32_t anyByte, std::uint32_t wordBytes) const {
    const std::uint32_t ends = wordBytes & ~(wordBytes >> 1);
    for (std::uint32_t starts = wordBytes & ~(wordBytes << 1); starts != 0; starts &= starts - 1) {
        const auto first = static_cast<std::size_t>(std::countr_zero(starts));
        const auto last = static_cast<std::size_t>(std::countr_zero(ends & ~LowBits(first)));
        const std::uint32_t inside = LowBits(last + 1) & ~LowBits(first);
        if (CountOnes(anyByte & inside) >= fewestInAWord_[last - first + 1]) {
            return true;
        }
    }
    return false;
}

// Where the text's bytes are in the field: the text's first three side by side; the pairs that a
// score needs past the shortest lengths; each word's pairs or short words.
template <typename Block>
FieldChances FieldSieve::CloserLook(const Block& upper, std::size_t length, std::uint32_t anyByte,
                                    bool key) const {
    const std::uint32_t inField = LowBits(length);
    const std::size_t textBytes = CountOnes(anyByte);
    const std::uint32_t wordBytes = upper.WordBytes() & inField;
    const bool mayHold =
        textLength_ >= kShortestContainedText && length >= textLength_ && textBytes >= textLength_;
    const bool mayScore = neededShared_[length] <= length && textBytes >= neededShared_[length];
    const bool mayBeLike =
        !words_.empty() && textBytes >= fewestForWords_ && SomeWordHoldsEnough(anyByte, wordBytes);
    if (!mayHold && !mayScore && !mayBeLike) {
        return {key, false, false, false};
    }
    ByteBits at;
    for (std::size_t i = 0; i < distinct_.size(); ++i) {
        at[i] = upper.Holding(static_cast<std::uint8_t>(distinct_[i])) & inField;
    }
    FieldChances chances;
    chances.key = key;
    chances.containment =
        mayHold && (at[textStart_[0]] & at[textStart_[1]] >> 1 & at[textStart_[2]] >> 2 &
                    LowBits(length - textLength_ + 1)) != 0;
    chances.score = mayScore && (textLength_ + length <= kLongestPairlessMatch ||
                                 PairsAt(at, pairsInText_) != 0);
    chances.words = mayBeLike && std::all_of(words_.begin(), words_.end(), [&](const auto& w) {
                        return MayBeLike(w, at, wordBytes);
                    });
    return chances;
}

// The set holds the text's letters in both cases, so that most fields are never upper-cased.
template <FieldSieve::TextBytesBy kBy>
FieldSieve::Glance FieldSieve::GlanceAt(const std::uint8_t* bytes) const {
#if defined(QUIVEX_TEXT_SSE2)
    if constexpr (kBy == TextBytesBy::kSetLookUp) {
        const WideByteBlock block(bytes);
        return {block.Holding(0), block.HighBytes(), block.HoldingAnyOf(textSet_)};
    }
#endif
    const ByteBlock block(bytes);
    return {block.Holding(0), block.HighBytes(), block.UpperCased().HoldingAnyOf(blocks_)};
}

// One loop over the records, most of which a text search passes over here and no further; it
// is flattened, Chances and all it calls taken into it, so that no call is made per record and
// the query's data stays at hand.
template <FieldSieve::TextBytesBy kBy>
[[gnu::flatten]] std::size_t FieldSieve::RuledOutAtEndBy(std::span<const UserRecord> records,
                                                         int fieldPos, FieldChances& next) const {
    for (std::size_t ruledOut = 0; ruledOut < records.size(); ++ruledOut) {
        const FieldChances chances =
            ChancesBy<kBy>(records[records.size() - 1 - ruledOut], fieldPos);
        if (chances.Any()) {
            next = chances;
            return ruledOut;
        }
    }
    return records.size();
}

// On x86-64 the loop is also made for the processors of the last ten years, which count bits in
// one instruction, hold 32 bytes in one register and look the text's bytes up in one step; the
// one a processor can run is chosen at its first search.
#if defined(__x86_64__) && defined(QUIVEX_TEXT_SSE2)
[[gnu::flatten, gnu::target("avx2,bmi,bmi2,popcnt")]] std::size_t FieldSieve::RuledOutAtEndOnRecent(
    std::span<const UserRecord> records, int fieldPos, FieldChances& next) const {
    return RuledOutAtEndBy<TextBytesBy::kSetLookUp>(records, fieldPos, next);
}
#endif

std::size_t FieldSieve::RuledOutAtEnd(std::span<const UserRecord> records, int fieldPos,
                                      FieldChances& next) const {
#if defined(__x86_64__) && defined(QUIVEX_TEXT_SSE2)
    static const bool recent = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (recent) {
        return RuledOutAtEndOnRecent(records, fieldPos, next);
    }
#endif
    return RuledOutAtEndBy<TextBytesBy::kComparing>(records, fieldPos, next);
}

}  // namespace quivex
