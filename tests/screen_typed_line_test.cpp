#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/typed_line.h"

namespace quivex {
namespace {

// A prompt of `prompt` columns, then the keys: a letter is one column, '<' a Backspace, '|' the
// Enter. The places of the Backspaces in order, and the rows taken once the Enter is in.
struct TypedCase {
    const char* label;
    std::size_t prompt;
    std::string keys;
    std::vector<RuboutPlace> rubouts;
    int rowsTaken;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.label;
}

class TypedLineTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedLineTest, CountsTheRowsAndFindsWhereEachRuboutStarts) {
    const TypedCase& c = GetParam();
    TypedLine line;
    line.Write(c.prompt);
    std::vector<RuboutPlace> rubouts;
    for (char key : c.keys) {
        if (key == '<') {
            rubouts.push_back(line.Rubout());
        } else if (key == '|') {
            line.NewRow();
        } else {
            line.Write(1);
        }
    }
    EXPECT_EQ(rubouts, c.rubouts);
    EXPECT_EQ(line.RowsTaken(), c.rowsTaken);
}

constexpr auto kIn = RuboutPlace::kInRow;
constexpr auto kEnd = RuboutPlace::kAtRowEnd;
constexpr auto kWrap = RuboutPlace::kOverTheWrap;

// From column 2 of a third row back to column 79 of the first.
std::vector<RuboutPlace> BackOverTwoWraps() {
    std::vector<RuboutPlace> places = {kIn, kWrap};
    places.insert(places.end(), 79, kIn);
    places.insert(places.end(), {kWrap, kIn});
    return places;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TypedLineTest,
    ::testing::Values(
        TypedCase{"EnterAlone", 60, "|", {}, 1}, TypedCase{"NoEnterYet", 60, "abc", {}, 1},
        TypedCase{"ShortLine", 60, "abc<d|", {kIn}, 1},
        // Sixty columns and twenty letters fill the row; the Enter does not add one.
        TypedCase{"FillsTheRow", 60, std::string(20, 'k') + "|", {}, 1},
        TypedCase{"OneColumnOver", 60, std::string(21, 'k') + "|", {}, 2},
        TypedCase{"ThreeRows", 60, std::string(120, 'k') + "|", {}, 3},
        TypedCase{"ExactlyTwoRows", 60, std::string(100, 'k') + "|", {}, 2},
        // The last column just written holds the wrap: its rubout is one of its own, and the
        // next one is an ordinary one.
        TypedCase{"RuboutAtTheRowEnd", 60, std::string(20, 'k') + "<<|", {kEnd, kIn}, 1},
        TypedCase{"RuboutAtTheRowEndThenALetterThere",
                  60,
                  std::string(20, 'k') + "<j<|",
                  {kEnd, kEnd},
                  1},
        // Back over the wrap: the column 1 letter, then the last column of the row above.
        TypedCase{"BackOverTheWrap", 60, std::string(21, 'k') + "<<<|", {kIn, kWrap, kIn}, 1},
        TypedCase{"FiveOnTheSecondRowEightBack",
                  60,
                  std::string(25, 'k') + "<<<<<<<<Z|",
                  {kIn, kIn, kIn, kIn, kIn, kWrap, kIn, kIn},
                  1},
        TypedCase{"BackOverTwoWraps", 60, std::string(101, 'k') + std::string(83, '<') + "|",
                  BackOverTwoWraps(), 1},
        TypedCase{"ShortPromptWraps", 48, std::string(33, 'k') + "|", {}, 2},
        TypedCase{"MorePrompt", 10, "n|", {}, 1}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex
