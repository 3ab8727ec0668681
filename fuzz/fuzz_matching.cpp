// SoundKey and MatchScore on any two texts, checked against their plain reference versions, the
// key comparisons against the keys, and the score ceiling against the score.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "matching/match_score.h"
#include "matching/score_ceiling.h"
#include "matching/sound_key.h"
#include "tests/support/reference_matching.h"

namespace {

constexpr char kUntouched = '\x7f';

// The first two bytes give text 1's length; text 2 is the rest.
struct TextPair {
    std::string_view text1;
    std::string_view text2;
};

TextPair SplitInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return {};
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t length1 = (data[0] | std::size_t{data[1]} << 8) % (rest.size() + 1);
    return {rest.substr(0, length1), rest.substr(length1)};
}

void CheckScore(std::string_view text1, std::string_view text2) {
    std::int16_t score = -1;
    quivex::MatchScore(text1, text2, score);
    Require(score >= 0 && score <= 100);
    Require((score == 100) == (text1 == text2));
    Require(score == quivex::reference::ReferenceMatchScore(text1, text2));
    // The ceiling never rules out a score that is reached, however often it is asked.
    quivex::ScoreCeiling ceiling(text1);
    for (const std::int16_t threshold : {score, std::int16_t{75}, score, std::int16_t{0}}) {
        Require(threshold > score || ceiling.CanReach(text2, threshold));
    }
}

void CheckKeyInBuffer(std::string_view text) {
    std::string buffer(text.size(), ' ');
    std::int16_t count = -2;
    quivex::SoundKey(text, buffer, count);
    const std::string expected = quivex::reference::ReferenceSoundKey(text);
    Require(count == static_cast<std::int16_t>(expected.size()));
    Require(buffer.compare(0, expected.size(), expected) == 0);
    Require(buffer.find_first_not_of(' ', expected.size()) == std::string::npos);
}

void CheckKeyWithWrongBuffer(std::string_view text) {
    for (const std::size_t size : {text.size() + 1, text.size() / 2}) {
        if (size == text.size()) {
            continue;
        }
        std::string buffer(size, kUntouched);
        std::int16_t count = -2;
        quivex::SoundKey(text, buffer, count);
        Require(count == (text.empty() ? 0 : -1));
        Require(buffer == std::string(size, kUntouched));
    }
}

void CheckKey(std::string_view text) {
    CheckKeyInBuffer(text);
    CheckKeyWithWrongBuffer(text);
}

// The comparisons that need no key made: equal to the text's own key and to no other, and never
// ruling out the text's own key; a text no longer than the bytes looked at is judged exactly.
void CheckKeyComparisons(std::string_view text, std::string_view other) {
    const std::string key = quivex::reference::ReferenceSoundKey(text);
    const std::string otherKey = quivex::reference::ReferenceSoundKey(other);
    for (const std::string& candidate : {key, otherKey, key + "1", key.substr(0, key.size() / 2)}) {
        const bool equal = candidate == key;
        Require(quivex::SoundKeyEquals(text, candidate) == equal);
        const bool ruledOut = quivex::SoundKeyStart(candidate).RulesOut(text);
        Require(!ruledOut || !equal);
        Require(text.size() > quivex::SoundKeyStart::kLeadingBytes || ruledOut == !equal);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TextPair pair = SplitInput(data, size);
    CheckScore(pair.text1, pair.text2);
    CheckScore(pair.text2, pair.text1);
    CheckScore(pair.text1, pair.text1);
    CheckKey(pair.text1);
    CheckKey(pair.text2);
    CheckKeyComparisons(pair.text1, pair.text2);
    CheckKeyComparisons(pair.text2, pair.text1);
    return 0;
}
