/*
 * Pins down the text rules of the search and the order its matches are listed in. Tables of cases
 * check how folded text splits into words and when the words of a query count as like those of a
 * field. The last tests fill a ListingOrder by hand and read it back through a callback that can
 * stop the walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/listing_order.h"
#include "search/match_rules.h"

namespace quivex {
namespace {

// The label becomes the end of the test's name, so it has to be unique in its table and hold only
// letters, digits or underscores.
struct WordsCase {
    const char* label;
    std::string folded;
    std::vector<std::string> words;
};

class WordsOfTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WordsOfTest, AreTheRunsOfLettersAndDigits) {
    EXPECT_EQ(WordsOf(GetParam().folded), GetParam().words);
}

// The literal with \xE0 is split in two because C and D are hex digits and would be read as part
// of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordsOfTest,
    ::testing::Values(WordsCase{"CityAndState", "DALLAS, TX", {"DALLAS", "TX"}},
                      WordsCase{"Apostrophe", "O'BRIEN", {"O", "BRIEN"}},
                      WordsCase{"Digits", "GHOST42 2ND", {"GHOST42", "2ND"}},
                      WordsCase{"SeparatorsAtBothEnds", "  -JO-  ", {"JO"}},
                      // Bytes from 128 on that folding left are no letters.
                      WordsCase{"UnfoldedByteSeparates",
                                "AB\xE0"
                                "CD",
                                {"AB", "CD"}},
                      WordsCase{"NoWords", " ,.-", {}}, WordsCase{"Empty", "", {}}),
    [](const auto& param) { return std::string(param.param.label); });

struct LikeCase {
    const char* label;
    std::vector<std::string> queryWords;
    std::string field;
    bool like;
};

class EveryWordLikeTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(EveryWordLikeTest, NeedsEachQueryWordLikeSomeFieldWord) {
    EXPECT_EQ(EveryWordLike(GetParam().queryWords, GetParam().field), GetParam().like);
}

// The noted scores agree with twice the letters matched in order over both lengths, rounded down:
// JHON and JOHN give 6/8, 75, which passes, while SMYTHE and SMITH give 8/11, 72, which fails. SMI
// scores only 54 against SMITHERS and passes as its beginning. A field word may serve several
// query words, and an empty query is like nothing, though "every word" would hold trivially.
INSTANTIATE_TEST_SUITE_P(
    Words, EveryWordLikeTest,
    ::testing::Values(LikeCase{"FieldWordBeginsWithIt", {"SMI"}, "JOHN SMITHERS", true},
                      LikeCase{"OneLetterBeginsAWord", {"J", "SMITH"}, "JOHN SMITH", true},
                      LikeCase{"InsideAWordIsNotAtItsStart", {"TH"}, "JOHN SMITH", false},
                      LikeCase{"LetterLeftOut", {"SMTH"}, "JOHN SMITH", true},    // 88
                      LikeCase{"LettersSwapped", {"JHON"}, "JOHN SMITH", true},   // 75 exactly
                      LikeCase{"LetterDoubled", {"SMMITH"}, "JOHN SMITH", true},  // 90
                      LikeCase{"SoundsAlike", {"SMYTH"}, "JOHN SMITH", true},     // 80
                      LikeCase{"TwoSlipsAreTooMany", {"SMYTHE"}, "JOHN SMITH", false},  // 72
                      LikeCase{"EveryWordMustBeLike", {"JOHN", "BROWN"}, "JOHN SMITH", false},
                      LikeCase{"AnyOrderOfWords", {"SMITH", "JOHN"}, "JOHN SMITH", true},
                      LikeCase{"TwoQueryWordsOneFieldWord", {"JO", "JOHN"}, "JOHN SMITH", true},
                      LikeCase{"CityWithItsState", {"DALAS"}, "DALLAS, TX", true},
                      LikeCase{"NoQueryWords", {}, "JOHN SMITH", false}),
    [](const auto& param) { return std::string(param.param.label); });

// The matches in the listing's order: the highest score first, equal scores in the scan's order
// (from the last record to the first).
TEST(ListingOrder, ListsTheHighestScoreFirstAndEqualScoresInTheScansOrder) {
    ListingOrder order(10);
    // Added as the scan finds them, from record 10 down.
    order.Add(10, 60);
    order.Add(9, 100);
    order.Add(7, 60);
    // A score of 0 is still listed: scores order the matches and filter none out.
    order.Add(4, 0);
    order.Add(3, 100);
    order.Add(1, 75);
    std::vector<std::int32_t> listed;
    order.ForEach([&](std::int32_t number) {
        listed.push_back(number);
        return true;
    });
    EXPECT_EQ(listed, (std::vector<std::int32_t>{9, 3, 1, 10, 7, 4}));
    // The second walk starts again from the best match, so a walk uses nothing up.
    listed.clear();
    order.ForEach([&](std::int32_t number) {
        listed.push_back(number);
        // The record whose call returns false has already been pushed, hence three numbers, not
        // two.
        return listed.size() < 3;  // the caller's N after the third
    });
    EXPECT_EQ(listed, (std::vector<std::int32_t>{9, 3, 1}));
}

TEST(ListingOrder, OfNoMatchesListsNothing) {
    const ListingOrder order(5);
    int listed = 0;
    // Always true, so an empty result can't come from the callback stopping the walk.
    order.ForEach([&](std::int32_t) { return ++listed > 0; });
    EXPECT_EQ(listed, 0);
}

}  // namespace
}  // namespace quivex
