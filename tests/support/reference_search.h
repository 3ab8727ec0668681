#pragma once

// A plain transcription of the search's decision on one record, for checking the fast one
// against: folding, the four tests of a text search and the level comparison, done the long way.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/reference_matching.h"
#include "text/number_rules.h"

namespace quivex::reference {

// Code page 437's accented letters and their base letters.
inline const std::map<unsigned char, std::string>& ReferenceAccents() {
    static const std::map<unsigned char, std::string> accents = {
        {0x80, "C"}, {0x87, "C"}, {0x81, "U"}, {0x96, "U"},  {0x97, "U"},  {0xA3, "U"}, {0x9A, "U"},
        {0x82, "E"}, {0x88, "E"}, {0x89, "E"}, {0x8A, "E"},  {0x90, "E"},  {0x83, "A"}, {0x84, "A"},
        {0x85, "A"}, {0x86, "A"}, {0xA0, "A"}, {0x8E, "A"},  {0x8F, "A"},  {0x8B, "I"}, {0x8C, "I"},
        {0x8D, "I"}, {0xA1, "I"}, {0x93, "O"}, {0x94, "O"},  {0x95, "O"},  {0xA2, "O"}, {0x99, "O"},
        {0x98, "Y"}, {0xA4, "N"}, {0xA5, "N"}, {0x91, "AE"}, {0x92, "AE"}, {0xE1, "SS"}};
    return accents;
}

inline std::string ReferenceFold(std::string_view text) {
    std::string folded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const auto accent = ReferenceAccents().find(byte);
        if (accent != ReferenceAccents().end()) {
            folded += accent->second;
        } else if (c >= 'a' && c <= 'z') {
            folded += static_cast<char>(c - 'a' + 'A');
        } else {
            folded += c;
        }
    }
    return folded;
}

inline std::vector<std::string> ReferenceWords(std::string_view folded) {
    std::vector<std::string> words(1);
    for (const char c : folded) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            words.back() += c;
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

// The four tests of a text search, each alone, on the folded texts.
struct ReferenceTests {
    bool key = false;
    bool containment = false;
    bool score = false;
    bool words = false;
    int scoreValue = 0;
    bool Any() const { return key || containment || score || words; }
};

inline ReferenceTests ReferenceTextTests(std::string_view text, std::string_view field) {
    const std::string query = ReferenceFold(text);
    const std::string folded = ReferenceFold(field);
    ReferenceTests tests;
    const std::string key = ReferenceSoundKey(query);
    tests.key = !key.empty() && ReferenceSoundKey(folded) == key;
    tests.containment = query.size() >= 3 && folded.find(query) != std::string::npos;
    tests.scoreValue = ReferenceMatchScore(query, folded);
    tests.score = tests.scoreValue >= 75;
    const std::vector<std::string> queryWords = ReferenceWords(query);
    const std::vector<std::string> fieldWords = ReferenceWords(folded);
    tests.words = !queryWords.empty();
    for (const std::string& queryWord : queryWords) {
        bool like = false;
        for (const std::string& fieldWord : fieldWords) {
            like = like || fieldWord.rfind(queryWord, 0) == 0 ||
                   ReferenceMatchScore(queryWord, fieldWord) >= 75;
        }
        tests.words = tests.words && like;
    }
    return tests;
}

// A level search: levels compare as numbers, a text that is no number equals no level.
inline bool ReferenceLevelMatches(std::string_view text, bool orGreater, bool lessThan,
                                  std::int16_t level) {
    const NumberText number = ScanNumber(text);
    const double value = !number.found  ? 0
                         : number.radix ? FieldValue(number, NumberWidth::k16)
                                        : number.decimal;
    const bool same = number.found && level == value;
    return (same && !lessThan) || (orGreater && (same || level > value)) ||
           (lessThan && level < value);
}

}  // namespace quivex::reference
