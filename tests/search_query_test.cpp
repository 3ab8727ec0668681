/*
 * Checks how one typed line becomes an action and, for a search, a query. Each row of the table
 * gives an input, whether security searches are allowed, and the expected outcome. The query's
 * fields are compared only when the action is a search.
 */
#include <gtest/gtest.h>

#include "search/search_query.h"

namespace quivex {
namespace {

// The defaults describe a plain name search without suffix or key, so rows for other actions can
// stop after the action.
struct QueryCase {
    const char* label;
    std::string input;
    bool secSearchAllowed;
    QueryAction action;
    std::int16_t fieldPos = kNamePos;
    std::string text = "";
    bool orGreater = false;
    bool lessThan = false;
    std::string key = "";
};

class ParseQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ParseQueryTest, ReadsTheInputAsTyped) {
    const QueryCase& c = GetParam();
    const ParsedInput parsed = ParseQuery(c.input, c.secSearchAllowed);
    // ASSERT rather than EXPECT: after a wrong action the query's fields would only add misleading
    // failures.
    ASSERT_EQ(parsed.action, c.action);
    if (c.action != QueryAction::kSearch) {
        return;
    }
    const SearchQuery& q = parsed.query;
    EXPECT_EQ(q.fieldPos, c.fieldPos);
    // front() needs a nonempty input; the empty one expects kTooShort and has returned above.
    EXPECT_EQ(q.secSearch, c.input.front() == '#');
    // The text loses its leading flag and, after '#', one suffix; blanks, case and accented bytes
    // stay as typed.
    EXPECT_EQ(q.text, c.text);
    EXPECT_EQ(q.orGreater, c.orGreater);
    EXPECT_EQ(q.lessThan, c.lessThan);
    EXPECT_EQ(q.key, c.key);
}

using A = QueryAction;
// Two characters are too short unless they are '#' and a digit; with a flag, three such as "@NY"
// suffice. Only the last '+' or '-' of a '#' input is a suffix: "#5+-" leaves "5+" with lessThan.
// The keys agree with Soundex digit groups, the first letter coded too and vowels dropped: smith
// gives S 2, M 5, T 3, so "253", and Howie has no coded letter, so no key. Sharp s counts as a
// doubled S with one digit, giving "2362". Its literal is split because the e after \xE1 is a hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ParseQueryTest,
    ::testing::Values(
        QueryCase{"QuitLowerCase", "q", false, A::kQuit},
        QueryCase{"HelpLowerCase", "h", false, A::kHelp},
        QueryCase{"QuitWithBlankIsTooShort", "Q ", false, A::kTooShort},
        QueryCase{"LineFeedThenQIsTooShort", "\nQ", false, A::kTooShort},
        QueryCase{"Empty", "", false, A::kTooShort},
        QueryCase{"HelpAsAName", "help", false, A::kSearch, kNamePos, "help", false, false, "41"},
        QueryCase{"QuitAsAName", "quit", false, A::kSearch, kNamePos, "quit", false, false, "23"},
        QueryCase{"SecurityOfOneDigit", "#5", true, A::kSearch, kNamePos, "5"},
        QueryCase{"SecurityOfOneDigitWithoutTheRight", "#5", false, A::kSecurityRefused},
        QueryCase{"SecuritySuffixAloneTooShort", "#+", true, A::kTooShort},
        QueryCase{"SecurityOfOneLetterTooShort", "#a", true, A::kTooShort},
        QueryCase{"OneDigitNameTooShort", "$5", true, A::kTooShort},
        QueryCase{"SecurityLeadingZero", "#05", true, A::kSearch, kNamePos, "05"},
        QueryCase{"SecurityOrGreater", "#5+", true, A::kSearch, kNamePos, "5", true},
        QueryCase{"SecurityLessThan", "#5-", true, A::kSearch, kNamePos, "5", false, true},
        QueryCase{"SecurityWithoutTheRight", "#50", false, A::kSecurityRefused},
        QueryCase{"SecurityPlusPlus", "#++", true, A::kSearch, kNamePos, "+", true},
        QueryCase{"SecurityOnlyLastSuffix", "#5+-", true, A::kSearch, kNamePos, "5+", false, true},
        QueryCase{"CityOfTwoLetters", "@NY", false, A::kSearch, kCityPos, "NY", false, false, "5"},
        QueryCase{"Alias", "$Al", false, A::kSearch, kAliasPos, "Al", false, false, "4"},
        QueryCase{"NoSoundKey", "Howie", false, A::kNoKey},
        QueryCase{"DigitsHaveNoKey", "12345", false, A::kNoKey},
        QueryCase{"PlusIsPartOfAName", "Smith+", false, A::kSearch, kNamePos, "Smith+", false,
                  false, "253"},
        QueryCase{"BlanksKept", " smith ", false, A::kSearch, kNamePos, " smith ", false, false,
                  "253"},
        // The key is made of the folded text: the accented letters by their base letters.
        QueryCase{"KeyOfFoldedText", "M\x81ller", false, A::kSearch, kNamePos, "M\x81ller", false,
                  false, "546"},
        QueryCase{"KeyOfCedilla", "Fran\x87ois", false, A::kSearch, kNamePos, "Fran\x87ois", false,
                  false, "16522"},
        QueryCase{"KeyOfSharpS",
                  "Stra\xE1"
                  "e",
                  false, A::kSearch, kNamePos,
                  "Stra\xE1"
                  "e",
                  false, false, "2362"}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex
