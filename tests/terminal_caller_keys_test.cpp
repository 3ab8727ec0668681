/*
 * Feeds the bytes a UTF-8 terminal sends to Utf8Keystrokes, one at a time, and checks which
 * keystrokes come out for a table of cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/caller_keys.h"

namespace quivex {

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// when it prints a vector of keystrokes after a failed comparison.
void PrintTo(const Keystroke& k, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(1, k.byte)) << " sent as "
        << ::testing::PrintToString(k.sent);
}

namespace {

struct LetterCase {
    const char* label;
    std::string typed;                // the bytes a UTF-8 terminal sends
    // sent is empty for an ASCII byte; a letter of several bytes keeps them there, so c3 bc makes
    // byte 81 with sent c3 bc.
    std::vector<Keystroke> expected;  // the keystrokes they make
};

void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << c.label;
}

class Utf8KeystrokesTest : public ::testing::TestWithParam<LetterCase> {};

TEST_P(Utf8KeystrokesTest, EachLetterIsOneKeystrokeOfItsCodePage437Byte) {
    Utf8Keystrokes keystrokes;
    std::vector<Keystroke> got;
    for (const char byte : GetParam().typed) {
        // Take gives nothing for a byte that completes no keystroke: c3 followed by x yields the x
        // alone, and the three bytes e2 96 91 yield the one keystroke b0.
        if (std::optional<Keystroke> keystroke = keystrokes.Take(byte)) {
            got.push_back(*keystroke);
        }
    }
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Utf8KeystrokesTest,
    ::testing::Values(LetterCase{"Ascii", "Zo", {{'Z', ""}, {'o', ""}}},
                      LetterCase{"LetterOfCodePage437", "\xc3\xbc", {{'\x81', "\xc3\xbc"}}},
                      LetterCase{"LetterOfThreeBytes", "\xe2\x96\x91", {{'\xb0', "\xe2\x96\x91"}}},
                      LetterCase{"BaseLetterOfOneItLacks", "\xc5\x82", {{'l', "\xc5\x82"}}},
                      LetterCase{"CombiningMarkAddsNothing", "e\xcc\x88", {{'e', ""}}},
                      LetterCase{"StrayContinuationByte", "\x81x", {{'?', "?"}, {'x', ""}}},
                      LetterCase{"LetterBrokenOff", "\xc3x", {{'x', ""}}},
                      LetterCase{"OverlongForm", "\xc0\xaf", {{'?', "?"}, {'?', "?"}}},
                      LetterCase{"NoStandIn", "\xe2\x82\xac", {{'?', "\xe2\x82\xac"}}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex
