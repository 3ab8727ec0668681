#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "matching/match_score.h"
#include "matching/score_ceiling.h"
#include "tests/support/misspelling.h"
#include "tests/support/reference_matching.h"

namespace quivex {
namespace {

int ScoreOf(std::string_view text1, std::string_view text2) {
    int16_t score = -1;
    MatchScore(text1, text2, score);
    return score;
}

// Run characters each preceded by fillers the other text lacks, and fillers at the end: every run
// found leaves a left part waiting, so as many parts wait at once as there are runs, plus one.
std::string RunsBetweenFillers(std::string_view runs, std::string_view filler) {
    std::string text;
    for (const char run : runs) {
        text += filler;
        text += run;
    }
    return text + std::string(filler);
}

const std::string TwentyFiveRuns = "ABCDEFGHIJKLMNOPQRSTUVWXY";
const std::string ThirtyOneRuns = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
const std::string FortyRuns = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";

struct ScoreCase {
    std::string name;
    std::string text1;
    std::string text2;
    int score;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScoreCase& c, std::ostream* out) {
    *out << c.name;
}

class MatchScoreTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(MatchScoreTable, GivesDefinedScore) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(ScoreOf(c.text1, c.text2), c.score);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pairs, MatchScoreTable,
    ::testing::Values(
        ScoreCase{"LongestRunFirstThenBothSides", "PENNSYLVANIA", "PENCILVANEYA", 66},
        ScoreCase{"Wikimedia", "WIKIMEDIA", "WIKIMANIA", 77},
        ScoreCase{"BlankCountsLikeALetter", "JOHN SMITH", "JON SMYTHE", 80},
        ScoreCase{"RobertRupert", "ROBERT", "RUPERT", 66},
        ScoreCase{"EqualTexts", "ABC", "ABC", 100},
        ScoreCase{"SecondEmpty", "ABC", "", 0},
        ScoreCase{"FirstEmpty", "", "ABC", 0},
        ScoreCase{"BothEmpty", "", "", 100},
        ScoreCase{"CaseMatters", "abc", "ABC", 0},
        ScoreCase{"FirstRunMetWinsTie", "AB", "BACB", 66},
        ScoreCase{"OrderOfTextsMatters", "BACB", "AB", 33},
        ScoreCase{"JumpSkipsStartsInsideRun", "AABBAB", "AAAB", 80},
        ScoreCase{"RunStopsAtEndOfStretch", "ABCDEF", "XABCDBCDEF", 75},
        // 25 runs of one character: 50 * 100 / (51 + 77).
        ScoreCase{"TwentySixEntriesWaiting", RunsBetweenFillers(TwentyFiveRuns, "a"),
                  RunsBetweenFillers(TwentyFiveRuns, "bb"), 39},
        // Far more parts waiting than places held: 62 * 100 / (95 + 63), then 80 * 100 / (81 + 122),
        // with a second text short enough for bit masks and one too long for them.
        ScoreCase{"ManyEntriesWaitingShortSecondText", RunsBetweenFillers(ThirtyOneRuns, "aa"),
                  RunsBetweenFillers(ThirtyOneRuns, "b"), 39},
        ScoreCase{"ManyEntriesWaitingLongSecondText", RunsBetweenFillers(FortyRuns, "a"),
                  RunsBetweenFillers(FortyRuns, "bb"), 39},
        // 50000 * 100 / 75000: neither the total nor the length sum may wrap at 16 bits.
        ScoreCase{"LengthsBeyondSixteenBits", std::string(50000, 'A'), std::string(25000, 'A'),
                  66}),
    [](const ::testing::TestParamInfo<ScoreCase>& caseInfo) { return caseInfo.param.name; });
// clang-format on

TEST(MatchScore, TwentySixEntryCaseHasTheShapeThatNeedsThem) {
    const std::string text1 = RunsBetweenFillers(TwentyFiveRuns, "a");
    const std::string text2 = RunsBetweenFillers(TwentyFiveRuns, "bb");
    ASSERT_EQ(text1.size(), 51u);
    ASSERT_EQ(text2.size(), 77u);
    EXPECT_EQ(reference::ReferenceMatchScore(text1, text2), 39);
}

// Random texts of several kinds; half the pairs are a text and a mangled copy of it, so that
// long runs and deep splitting are common.
class PairMaker {
public:
    explicit PairMaker(unsigned seed) : rng_(seed) {}

    std::pair<std::string, std::string> Next() {
        std::string text1 = NextText();
        std::string text2 = Below(2) == 0 ? Mangled(text1) : NextText();
        return {std::move(text1), std::move(text2)};
    }

private:
    unsigned Below(std::size_t bound) { return static_cast<unsigned>(rng_() % bound); }

    char Letter(std::string_view alphabet) { return alphabet[Below(alphabet.size())]; }

    std::string NextText() {
        switch (Below(5)) {
            case 0:
                return Drawn("AB", 40);
            case 1:
                return Drawn("ABCD", 60);
            case 2:
                return RepeatedRuns();
            case 3:
                return AnyBytes();
            default:
                return ManyRuns();
        }
    }

    std::string Drawn(std::string_view alphabet, unsigned maxLength) {
        std::string text(Below(maxLength + 1), ' ');
        for (char& byte : text) {
            byte = Letter(alphabet);
        }
        return text;
    }

    std::string RepeatedRuns() {
        std::string text;
        for (unsigned runs = Below(8); runs > 0; --runs) {
            text += std::string(1 + Below(12), Letter("ABCE"));
        }
        return text;
    }

    std::string AnyBytes() {
        std::string text(Below(40), ' ');
        for (char& byte : text) {
            byte = static_cast<char>(Below(2) == 0 ? 128 + Below(128) : Below(256));
        }
        return text;
    }

    // Shapes that keep more than 25 entries waiting.
    std::string ManyRuns() {
        std::string runs(20 + Below(60), ' ');
        for (char& byte : runs) {
            byte = Letter("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        }
        return RunsBetweenFillers(runs, Below(2) == 0 ? "a" : "bb");
    }

    std::string Mangled(std::string text) {
        return testing::Misspelled(std::move(text), Below(6), rng_, "AEIOUbb\xE9");
    }

    std::mt19937 rng_;
};

TEST(MatchScore, AgreesWithPlainTranscriptionOnRandomPairs) {
    PairMaker pairs(19770401);
    for (int round = 0; round < 20000; ++round) {
        const auto [text1, text2] = pairs.Next();
        const int score = ScoreOf(text1, text2);
        ASSERT_GE(score, 0) << text1 << " / " << text2;
        ASSERT_LE(score, 100) << text1 << " / " << text2;
        ASSERT_EQ(score == 100, text1 == text2) << text1 << " / " << text2;
        ASSERT_EQ(score, reference::ReferenceMatchScore(text1, text2)) << text1 << " / " << text2;
    }
}

// Texts are read in blocks and compared in words; every length around their edges, with bytes
// 0 and 255 among the letters, must score as the transcription does.
TEST(MatchScore, AgreesWithPlainTranscriptionAtEveryLengthUpToSeventy) {
    std::mt19937 rng(2412);
    const std::string_view alphabet("AB\0\xFF", 4);
    const auto text = [&](std::size_t length) {
        std::string made(length, ' ');
        for (char& byte : made) {
            byte = alphabet[rng() % alphabet.size()];
        }
        return made;
    };
    for (std::size_t length1 = 1; length1 <= 70; ++length1) {
        for (std::size_t length2 = 1; length2 <= 70; ++length2) {
            const std::string text1 = text(length1);
            std::string text2 = text(length2);
            // Half the pairs share a long stretch, placed anywhere in both texts.
            if (rng() % 2 == 0) {
                const std::size_t from = rng() % length1;
                const std::size_t to = rng() % length2;
                const std::size_t shared = std::min(length1 - from, length2 - to);
                text2.replace(to, shared, text1, from, shared);
            }
            ASSERT_EQ(ScoreOf(text1, text2), reference::ReferenceMatchScore(text1, text2))
                << length1 << " / " << length2;
        }
    }
}

TEST(ScoreCeiling, NeverRulesOutAScoreThatReachesTheThreshold) {
    PairMaker pairs(20261222);
    for (int round = 0; round < 20000; ++round) {
        const auto [text1, text2] = pairs.Next();
        const int score = ScoreOf(text1, text2);
        ScoreCeiling ceiling(text1);
        for (const int threshold : {score, score - 1, 75}) {
            if (score >= threshold) {
                ASSERT_TRUE(ceiling.CanReach(text2, static_cast<std::int16_t>(threshold)))
                    << text1 << " / " << text2 << " at " << threshold;
            }
        }
    }
}

}  // namespace
}  // namespace quivex
