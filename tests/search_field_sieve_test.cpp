#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/user_record.h"
#include "search/field_sieve.h"
#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "tests/support/reference_matching.h"
#include "text/run_time_error.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr int kTextFields[] = {kNamePos, kCityPos, kLastCallPos, kAliasPos};

// The three tests of a text search, each done plainly on the whole field.
struct PlainTests {
    bool key = false;
    bool containment = false;
    bool score = false;
};

PlainTests PlainTestsOf(std::string_view text, std::string_view field) {
    const std::string upperText = UpperCased(text);
    const std::string upperField = UpperCased(field);
    return {reference::ReferenceSoundKey(upperField) == KeyOf(text),
            upperText.size() >= 3 && upperField.find(upperText) != std::string::npos,
            reference::ReferenceMatchScore(upperText, upperField) >= kMatchingScore};
}

// A record holding `field` at `position`, its NUL behind it unless `ended` is false, and random
// bytes everywhere else: the bytes past a NUL are never taken for the field's own.
UserRecord RecordWith(std::mt19937& rng, int position, std::string_view field, bool ended) {
    UserRecord record;
    for (std::uint8_t& byte : record.bytes) {
        byte = static_cast<std::uint8_t>(rng() % 2 == 0 ? 'a' + rng() % 26 : 1 + rng() % 255);
    }
    const auto start = static_cast<std::size_t>(position - 1);
    for (std::size_t i = 0; i < field.size() && start + i < kRecordSize; ++i) {
        record.bytes[start + i] = static_cast<std::uint8_t>(field[i]);
    }
    if (ended && start + field.size() < kRecordSize) {
        record.bytes[start + field.size()] = 0;
    }
    return record;
}

// Queries and fields close to each other as often as not, so that every test passes now and
// then: the same words, misspelt, in another case, inside longer texts or sounding alike.
class NearTexts {
public:
    explicit NearTexts(unsigned seed) : rng_(seed) {}

    std::string Query() {
        switch (Below(4)) {
            case 0:
                return Drawn("ABCDEFGHIJKLMNOPRSTUVWYZ", 2 + Below(10));
            case 1:
                return Drawn("BbTt1 AEae", 1 + Below(6));
            default:
                return kWords[Below(kWords.size())];
        }
    }

    std::string FieldNear(const std::string& query) {
        switch (Below(7)) {
            case 0:
                return query;
            case 1:
                return Mangled(query);
            case 2:
                return Recased(query);
            case 3:
                return Drawn("xyz ", Below(4)) + Recased(query) + Drawn(" qrs", Below(12));
            case 4:
                return SoundingAlike(query);
            case 5:
                return Drawn("ABCDEFGHIJKLMNOPRSTUVWYZ abcdefghij'-\xE9\x01", Below(48));
            default:
                return kWords[Below(kWords.size())] + std::string(Below(2) == 0 ? " " : "") +
                       kWords[Below(kWords.size())];
        }
    }

    bool Below(std::size_t bound, std::size_t limit) { return Below(bound) < limit; }
    std::mt19937& Random() { return rng_; }

private:
    inline static const std::vector<std::string> kWords = {"Smith",
                                                           "Robert",
                                                           "Rupert",
                                                           "Ashcraft",
                                                           "Jackson",
                                                           "Corwin Ashgrove",
                                                           "NightWolf",
                                                           "Dallas, TX",
                                                           "Pennsylvania",
                                                           "Lee",
                                                           "O'Brien",
                                                           "Zanthorpe",
                                                           "Quormlix",
                                                           "Xzqvbrt",
                                                           "Kestrel Point, ID",
                                                           "Thistlewood",
                                                           "Merriweather Northcott"};

    std::size_t Below(std::size_t bound) { return rng_() % bound; }

    std::string Drawn(std::string_view alphabet, std::size_t length) {
        std::string text(length, ' ');
        for (char& byte : text) {
            byte = alphabet[Below(alphabet.size())];
        }
        return text;
    }

    std::string Mangled(std::string text) {
        for (std::size_t edits = 1 + Below(3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = Below(text.size());
            if (Below(2) == 0) {
                text.erase(at, 1);
            } else {
                text.insert(at, 1, text[at]);
            }
        }
        return text;
    }

    std::string Recased(std::string text) {
        for (char& byte : text) {
            if (Below(2) == 0) {
                byte = static_cast<char>(byte ^ 0x20);
            }
        }
        return text;
    }

    // Vowels changed for other vowels keep the key.
    std::string SoundingAlike(std::string text) {
        for (char& byte : text) {
            if (std::string_view("AEIOUaeiou").find(byte) != std::string_view::npos) {
                byte = "AEIOUY"[Below(6)];
            }
        }
        return text;
    }

    std::mt19937 rng_;
};

// The sieve may let a field through that fails, never rule out one that passes.
TEST(FieldSieve, NeverRulesOutATestTheFieldPasses) {
    NearTexts texts(20240117);
    int passes[3] = {0, 0, 0};
    for (int round = 0; round < 30000; ++round) {
        const std::string query = texts.Query();
        const std::string field = texts.FieldNear(query);
        const int position = kTextFields[round % 4];
        const UserRecord record = RecordWith(texts.Random(), position, field, true);
        const std::string_view held = FieldText(record, position);
        const FieldSieve sieve(KeyOf(query), UpperCased(query));
        const FieldChances chances = sieve.Chances(record, position);
        const PlainTests plain = PlainTestsOf(query, held);
        ASSERT_TRUE(chances.key || !plain.key) << query << " / " << held;
        ASSERT_TRUE(chances.containment || !plain.containment) << query << " / " << held;
        ASSERT_TRUE(chances.score || !plain.score) << query << " / " << held;
        passes[0] += plain.key;
        passes[1] += plain.containment;
        passes[2] += plain.score;
    }
    // The texts made every test pass often enough to have been put to the proof.
    for (const int count : passes) {
        EXPECT_GT(count, 1000);
    }
}

TEST(FieldSieve, RulesOutAFieldThatSharesNothingWithTheText) {
    std::mt19937 rng(7);
    const FieldSieve sieve(KeyOf("Xzqvbrt"), "XZQVBRT");
    const FieldChances chances =
        sieve.Chances(RecordWith(rng, kNamePos, "Aldric Ashgrove", true), kNamePos);
    EXPECT_FALSE(chances.Any());
}

// A field whose NUL is not in its first 32 bytes, or that starts too near the record's end for
// 32 of them, is left whole to the tests themselves, which see the missing NUL too.
TEST(FieldSieve, LeavesAFieldItCannotSeeToItsEndToTheTests) {
    std::mt19937 rng(8);
    const FieldSieve sieve(KeyOf("Xzqvbrt"), "XZQVBRT");
    const std::string longName(40, 'N');
    const std::vector<std::pair<UserRecord, int>> unseen = {
        {RecordWith(rng, kNamePos, longName, true), kNamePos},
        {RecordWith(rng, kAliasPos, std::string(56, 'A'), false), kAliasPos},
        {RecordWith(rng, 240, "ALAN", true), 240},
    };
    for (const auto& [record, position] : unseen) {
        const FieldChances chances = sieve.Chances(record, position);
        EXPECT_TRUE(chances.key && chances.containment && chances.score) << position;
    }
}

// Counted from the last record, up to the first that could pass a test; one without its NUL is
// never passed over, as the decision must meet it.
TEST(FieldSieve, RulesOutTheRecordsAtTheEndThatCanPassNoTest) {
    std::mt19937 rng(9);
    const FieldSieve sieve(KeyOf("Smith"), "SMITH");
    const UserRecord nobody = RecordWith(rng, kNamePos, "NOBODY", true);
    const UserRecord smithers = RecordWith(rng, kNamePos, "SMITHERS", true);
    const UserRecord aliasNobody = RecordWith(rng, kAliasPos, "NOBODY", true);
    const UserRecord aliasUnended = RecordWith(rng, kAliasPos, std::string(56, 'N'), false);
    const std::vector<UserRecord> records = {smithers, nobody, nobody, nobody};
    EXPECT_EQ(sieve.RuledOutAtEnd(records, kNamePos), 3u);
    EXPECT_EQ(sieve.RuledOutAtEnd(std::span(records).first(1), kNamePos), 0u);
    EXPECT_EQ(sieve.RuledOutAtEnd(std::span(records).last(3), kNamePos), 3u);
    EXPECT_EQ(sieve.RuledOutAtEnd({}, kNamePos), 0u);
    const std::vector<UserRecord> withUnended = {aliasNobody, aliasUnended, aliasNobody};
    EXPECT_EQ(sieve.RuledOutAtEnd(withUnended, kAliasPos), 1u);
}

// The whole decision, sieve and tests together, against the three tests done plainly.
TEST(RecordMatches, DecidesAsThePlainTestsDo) {
    NearTexts texts(19840329);
    const std::pair<const char*, int> kinds[] = {{"", kNamePos}, {"$", kAliasPos}, {"@", kCityPos}};
    for (int round = 0; round < 20000; ++round) {
        const auto& [sign, position] = kinds[round % 3];
        const std::string query = texts.Query();
        const ParsedInput parsed = ParseQuery(sign + query, false);
        if (parsed.action != QueryAction::kSearch) {
            continue;
        }
        const std::string field = texts.FieldNear(query);
        const bool ended = texts.Below(20, 19);
        const UserRecord record = RecordWith(texts.Random(), position, field, ended);
        std::optional<PlainTests> plain;
        try {
            plain = PlainTestsOf(query, FieldText(record, position));
        } catch (const RunTimeError&) {
        }
        bool stop = false;
        if (!plain) {
            EXPECT_THROW(RecordMatches(parsed.query, record, stop), RunTimeError);
            continue;
        }
        const bool match = RecordMatches(parsed.query, record, stop);
        ASSERT_EQ(match, plain->key || plain->containment || plain->score)
            << query << " / " << field;
        ASSERT_EQ(stop, plain->key) << query << " / " << field;
    }
}

}  // namespace
}  // namespace quivex
