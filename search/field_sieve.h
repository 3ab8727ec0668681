#pragma once

#include <array>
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

// A text search lists a record whose field scores this much against the query's text...
inline constexpr std::int16_t kMatchingScore = 75;
// ...or holds the whole text, for a text of this many bytes or more.
inline constexpr std::size_t kShortestContainedText = 3;

// Which of the text search's three tests a record's field could pass.
struct FieldChances {
    bool key = true;          // a sound key equal to the query's
    bool containment = true;  // the query's text inside the field
    bool score = true;        // a score of kMatchingScore or more
    bool Any() const { return key || containment || score; }
};

// What a field must be like to pass each test, looked for in the field's first 32 bytes at
// once: most records can pass none of them and need no key, search or score of their own.
// Prepared once per search from the query's key and its upper-cased text.
class FieldSieve {
public:
    FieldSieve(std::string_view key, std::string_view upperText);
    // The tests the field at fieldPos could pass; all of them when the field does not end
    // within the block, which leaves the decision (and any error) to the tests themselves.
    FieldChances Chances(const UserRecord& record, int fieldPos) const;
    // How many records at the end of `records`, counted from the last, can pass no test.
    std::size_t RuledOutAtEnd(std::span<const UserRecord> records, int fieldPos) const;

private:
    std::size_t FewestSharedToScore(std::size_t length) const;

    SoundKeyStart keyStart_;
    std::string text_;
    std::array<ByteBlock, 2> textStart_;  // blocks of the text's first two bytes, when it has them
    std::vector<ByteBlock> textBytes_;    // a block of each byte of the text, each byte once
    // For each length of field, the fewest bytes it must share with the text to score enough.
    std::array<std::size_t, ByteBlock::kSize> neededShared_{};
};

}  // namespace quivex
