#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matching/sound_key.h"
#include "records/user_record.h"
#include "text/byte_block.h"

namespace quivex {

// Which of the text search's tests a record's field could pass.
struct FieldChances {
    bool key = true;          // a sound key equal to the query's
    bool containment = true;  // the query's text inside the field
    bool score = true;        // a score of kMatchingScore or more
    bool words = true;        // every word of the query like a word of the field
    // One test of the four at once, as the sieve asks it of every record: each is a byte, 0 or 1.
    bool Any() const { return std::bit_cast<std::uint32_t>(*this) != 0; }
};
static_assert(sizeof(FieldChances) == sizeof(std::uint32_t));

// What a field must be like to pass each test, looked for in the field's first 32 bytes at
// once: most records can pass none of them and need no folding, key, search or score of their
// own. Prepared once per search from the query's key, folded text and words.
class FieldSieve {
public:
    FieldSieve(std::string_view key, std::string_view foldedText,
               std::span<const std::string> words);
    // The tests the field at fieldPos could pass; all of them when the field does not end
    // within the block, which leaves the decision (and any error) to the tests themselves, and
    // when it holds a byte that folding changes otherwise than upper-casing.
    FieldChances Chances(const UserRecord& record, int fieldPos) const;
    // How many records at the end of `records`, counted from the last, can pass no test; `next`
    // gets the chances of the one before them, when there is one.
    std::size_t RuledOutAtEnd(std::span<const UserRecord> records, int fieldPos,
                              FieldChances& next) const;

private:
    // Two bytes side by side, as indexes into the text's distinct bytes.
    struct Pair {
        std::uint8_t first;
        std::uint8_t second;
    };
    static constexpr std::uint8_t kCannot = 255;  // no word of that length will do
    static constexpr std::array<std::uint8_t, ByteBlock::kSize> Every(std::uint8_t value) {
        std::array<std::uint8_t, ByteBlock::kSize> filled{};
        filled.fill(value);
        return filled;
    }
    // What one word of the query needs of the field.
    struct WordNeeds {
        std::vector<std::uint8_t> bytes;  // its distinct bytes
        std::vector<Pair> pairs;          // its distinct pairs of bytes side by side
        // By length of field word, the fewest of its bytes that must be the query word's.
        std::array<std::uint8_t, ByteBlock::kSize> fewestShared;
        // The lengths of field word that may score enough with runs of one byte alone.
        std::uint32_t pairlessLengths = 0;
    };
    using ByteBits = std::array<std::uint32_t, 256>;

    // How a block finds where the text's bytes are: compared with each of them, or looked up
    // in the set of them at once, which takes AVX2.
    enum class TextBytesBy { kComparing, kSetLookUp };
    // What the first look at a field's block sees, a bit a byte.
    struct Glance {
        std::uint32_t nuls;
        std::uint32_t highBytes;  // from 128 on
        std::uint32_t textBytes;  // the text's, in either case
    };
    template <TextBytesBy kBy>
    FieldChances ChancesBy(const UserRecord& record, int fieldPos) const;
    template <TextBytesBy kBy>
    Glance GlanceAt(const std::uint8_t* bytes) const;
    template <TextBytesBy kBy>
    std::size_t RuledOutAtEndBy(std::span<const UserRecord> records, int fieldPos,
                                FieldChances& next) const;
    std::size_t RuledOutAtEndOnRecent(std::span<const UserRecord> records, int fieldPos,
                                      FieldChances& next) const;
    std::uint8_t IndexOf(char byte) const;
    std::vector<Pair> PairsOf(std::string_view text) const;
    WordNeeds NeedsOf(std::string_view word) const;
    template <typename Block>
    FieldChances CloserLook(const Block& upper, std::size_t length, std::uint32_t anyByte,
                            bool key) const;
    bool SomeWordHoldsEnough(std::uint32_t anyByte, std::uint32_t wordBytes) const;
    static std::uint32_t PairsAt(const ByteBits& at, std::span<const Pair> pairs);
    bool MayBeLike(const WordNeeds& word, const ByteBits& at, std::uint32_t wordBytes) const;

    std::string key_;
    SoundKeyStart keyStart_;
    std::size_t textLength_;
    std::string distinct_;           // the text's bytes, each once
    std::vector<ByteBlock> blocks_;  // a block of each of them
#if defined(QUIVEX_TEXT_SSE2)
    ByteBlock::ByteSet textSet_;    // and the set of them, letters in both cases
    ByteBlock::PairSet textPairs_;  // and of its pairs of bytes side by side
#endif
    std::array<std::uint8_t, 3> textStart_{};  // the text's first three bytes, when it has them
    std::vector<Pair> pairsInText_;
    std::vector<WordNeeds> words_;
    // For each length of field, the fewest bytes it must share with the text to score enough.
    std::array<std::size_t, ByteBlock::kSize> neededShared_{};
    // The fewest of the text's bytes a field needs to have a word like each of the text's.
    std::size_t fewestForWords_ = 0;
    // For each length of field, the fewest of them it needs for any chance but the key's.
    std::array<std::size_t, ByteBlock::kSize> fewestForAny_{};
    // For each length of field, whether it needs a pair of the text's for any chance but the key's.
    std::array<bool, ByteBlock::kSize> needsAPair_{};
    // For each length of field word, the fewest of them it needs to be like any of the words.
    std::array<std::uint8_t, ByteBlock::kSize> fewestInAWord_ = Every(kCannot);
};

}  // namespace quivex
