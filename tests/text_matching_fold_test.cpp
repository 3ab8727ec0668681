/*
 * Checks the fold that upper-cases text and takes the accents off code page 437 letters, running
 * two functions, one of which is handed its room, against one table of cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "text/matching_fold.h"

namespace quivex {
namespace {

struct FoldCase {
    const char* label;
    std::string text;
    // Can be longer than text: the ae letter and sharp s become two letters, so the six bytes of
    // Stra, e1, e fold to the seven of STRASSE.
    std::string folded;
};

class MatchingFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(MatchingFoldTest, UpperCasesAndTakesAccentsOff) {
    // Both functions are held to the same expectation, so a change to one that the other doesn't
    // follow fails here.
    EXPECT_EQ(MatchingFold(GetParam().text), GetParam().folded);
    // The room has to be sized by the folded length, not by that of the text. The longest result
    // in the table is 16 bytes, well within 64.
    std::array<char, 64> room{};
    EXPECT_EQ(MatchingFoldInto(GetParam().text, room), GetParam().folded);
}

// Code page 437's bytes, family by family.
INSTANTIATE_TEST_SUITE_P(
    Texts, MatchingFoldTest,
    ::testing::Values(FoldCase{"LowerCase", "muller, tx 75001", "MULLER, TX 75001"},
                      FoldCase{"C", "\x80\x87", "CC"},
                      FoldCase{"U", "\x81\x96\x97\xA3\x9A", "UUUUU"},
                      FoldCase{"E", "\x82\x88\x89\x8A\x90", "EEEEE"},
                      FoldCase{"A", "\x83\x84\x85\x86\xA0\x8E\x8F", "AAAAAAA"},
                      FoldCase{"I", "\x8B\x8C\x8D\xA1", "IIII"},
                      FoldCase{"O", "\x93\x94\x95\xA2\x99", "OOOOO"}, FoldCase{"Y", "\x98", "Y"},
                      FoldCase{"N", "\xA4\xA5", "NN"},
                      FoldCase{"AeIsTwoLetters", "C\x91sar \x92SOP", "CAESAR AESOP"},
                      FoldCase{"SharpSIsTwoLetters",
                               "Stra\xE1"
                               "e",
                               "STRASSE"},
                      FoldCase{"MullerAsStored", "M\x81ller", "MULLER"},
                      // Signs, lines and Greek letters are no accented letters: kept as they are.
                      FoldCase{"OtherBytesKept", "\x9B\x9C\x9F\xB3\xE0\xE2\xFF{}~",
                               "\x9B\x9C\x9F\xB3\xE0\xE2\xFF{}~"},
                      FoldCase{"ControlBytesKept", std::string("\x01\x1b\x7f", 3),
                               std::string("\x01\x1b\x7f", 3)},
                      FoldCase{"Empty", "", ""}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex
