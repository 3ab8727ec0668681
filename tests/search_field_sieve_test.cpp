#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/user_record.h"
#include "search/field_sieve.h"
#include "search/match_rules.h"
#include "search/record_filter.h"
#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "tests/support/reference_search.h"
#include "text/matching_fold.h"
#include "text/run_time_error.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr int kTextFields[] = {kNamePos, kCityPos, kLastCallPos, kAliasPos};

using reference::ReferenceTests;
using reference::ReferenceTextTests;

// The sieve as the search prepares it for a query.
FieldSieve SieveFor(std::string_view query) {
    const std::string folded = MatchingFold(query);
    return FieldSieve(KeyOf(query), folded, WordsOf(folded));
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
                                                           "Merriweather Northcott",
                                                           "M\x81ller",
                                                           "Hans Mueller",
                                                           "N\xA4\xA4"
                                                           "ez",
                                                           "\x8Fsa Lindqvist",
                                                           "Stra\xE1"
                                                           "e",
                                                           "Jon Smith",
                                                           "Al B",
                                                           "TX"};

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
    int passes[4] = {0, 0, 0, 0};
    for (int round = 0; round < 30000; ++round) {
        const std::string query = texts.Query();
        const std::string field = texts.FieldNear(query);
        const int position = kTextFields[round % 4];
        const UserRecord record = RecordWith(texts.Random(), position, field, true);
        const std::string_view held = FieldText(record, position);
        const FieldChances chances = SieveFor(query).Chances(record, position);
        const ReferenceTests plain = ReferenceTextTests(query, held);
        ASSERT_TRUE(chances.key || !plain.key) << query << " / " << held;
        ASSERT_TRUE(chances.containment || !plain.containment) << query << " / " << held;
        ASSERT_TRUE(chances.score || !plain.score) << query << " / " << held;
        ASSERT_TRUE(chances.words || !plain.words) << query << " / " << held;
        passes[0] += plain.key;
        passes[1] += plain.containment;
        passes[2] += plain.score;
        passes[3] += plain.words && !plain.containment && !plain.score;
    }
    // The texts made every test pass often enough to have been put to the proof, the words
    // also where nothing else passes.
    for (const int count : passes) {
        EXPECT_GT(count, 400);
    }
}

// The walk's look at a run of records, made for the processor it runs on, sees what the look at
// one record sees: the same chances of each, or none, on fields near the query and on fields of
// random letters, which hold many of its bytes but few of its pairs.
TEST(FieldSieve, LooksAtARunOfRecordsAsAtEachOne) {
    NearTexts texts(20261226);
    for (int round = 0; round < 30000; ++round) {
        const std::string query = texts.Query();
        std::string field = texts.FieldNear(query);
        if (round % 2 == 1) {
            std::mt19937& rng = texts.Random();
            field.resize(1 + rng() % 24);
            for (char& byte : field) {
                byte = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abc"[rng() % 30];
            }
        }
        const int position = kTextFields[round % 4];
        const std::vector<UserRecord> run = {RecordWith(texts.Random(), position, field, true)};
        const FieldSieve sieve = SieveFor(query);
        const FieldChances one = sieve.Chances(run.front(), position);
        FieldChances next{false, false, false, false};
        const std::size_t ruledOut = sieve.RuledOutAtEnd(run, position, next);
        ASSERT_EQ(ruledOut, one.Any() ? 0u : 1u) << query << " / " << field;
        if (one.Any()) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(next), std::bit_cast<std::uint32_t>(one))
                << query << " / " << field;
        }
    }
}

TEST(FieldSieve, RulesOutAFieldThatSharesNothingWithTheText) {
    std::mt19937 rng(7);
    const FieldSieve sieve = SieveFor("Xzqvbrt");
    const FieldChances chances =
        sieve.Chances(RecordWith(rng, kNamePos, "Aldric Ashgrove", true), kNamePos);
    EXPECT_FALSE(chances.Any());
}

// A field whose NUL is not in its first 32 bytes, or that starts too near the record's end for
// 32 of them, is left whole to the tests themselves, which see the missing NUL too; so is one
// with a byte that folding changes to something else than its upper case.
TEST(FieldSieve, LeavesAFieldItCannotSeeToItsEndToTheTests) {
    std::mt19937 rng(8);
    const FieldSieve sieve = SieveFor("Xzqvbrt");
    const std::string longName(40, 'N');
    const std::vector<std::pair<UserRecord, int>> unseen = {
        {RecordWith(rng, kNamePos, longName, true), kNamePos},
        {RecordWith(rng, kAliasPos, std::string(56, 'A'), false), kAliasPos},
        {RecordWith(rng, 240, "ALAN", true), 240},
        {RecordWith(rng, kNamePos, "\x80zqvbrt", true), kNamePos},
    };
    for (const auto& [record, position] : unseen) {
        const FieldChances chances = sieve.Chances(record, position);
        EXPECT_TRUE(chances.key && chances.containment && chances.score && chances.words)
            << position;
    }
}

// Counted from the last record, up to the first that could pass a test; one without its NUL is
// never passed over, as the decision must meet it.
TEST(FieldSieve, RulesOutTheRecordsAtTheEndThatCanPassNoTest) {
    std::mt19937 rng(9);
    const FieldSieve sieve = SieveFor("Smith");
    const UserRecord nobody = RecordWith(rng, kNamePos, "NOBODY", true);
    const UserRecord smithers = RecordWith(rng, kNamePos, "SMITHERS", true);
    const UserRecord aliasNobody = RecordWith(rng, kAliasPos, "NOBODY", true);
    const UserRecord aliasUnended = RecordWith(rng, kAliasPos, std::string(56, 'N'), false);
    const std::vector<UserRecord> records = {smithers, nobody, nobody, nobody};
    FieldChances next;
    EXPECT_EQ(sieve.RuledOutAtEnd(records, kNamePos, next), 3u);
    EXPECT_TRUE(next.containment && next.words) << "the glance at SMITHERS";
    EXPECT_EQ(sieve.RuledOutAtEnd(std::span(records).first(1), kNamePos, next), 0u);
    EXPECT_EQ(sieve.RuledOutAtEnd(std::span(records).last(3), kNamePos, next), 3u);
    EXPECT_EQ(sieve.RuledOutAtEnd({}, kNamePos, next), 0u);
    const std::vector<UserRecord> withUnended = {aliasNobody, aliasUnended, aliasNobody};
    EXPECT_EQ(sieve.RuledOutAtEnd(withUnended, kAliasPos, next), 1u);
}

// The whole decision, sieve and tests together, against the four tests done plainly: whether
// the record passes, and the score that orders it.
TEST(RecordFilter, DecidesAsThePlainTestsDo) {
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
        std::optional<ReferenceTests> plain;
        try {
            plain = ReferenceTextTests(query, FieldText(record, position));
        } catch (const RunTimeError&) {
        }
        RecordFilter filter(parsed.query);
        if (!plain) {
            EXPECT_THROW(filter.Test(record), RunTimeError);
            continue;
        }
        const Verdict verdict = filter.Test(record);
        ASSERT_EQ(verdict.passes, plain->Any()) << query << " / " << field;
        if (verdict.passes) {
            ASSERT_EQ(verdict.score, plain->scoreValue) << query << " / " << field;
        }
    }
}

}  // namespace
}  // namespace quivex
