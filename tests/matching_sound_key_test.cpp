/*
 * Holds the digit keys made from texts, and the two ways of comparing a text with a key, against a
 * table of known keys and against a plain reference coding. KeyOf runs SoundKey for the table and
 * the random texts, and the same table rows then go through SoundKeyEquals and SoundKeyStart. The
 * two comparisons promise different things: SoundKeyEquals must be exact, while RulesOut may only
 * say yes when the keys differ and may say no when they differ too. The random texts come from
 * fixed seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matching/sound_key.h"
#include "tests/support/reference_matching.h"

namespace quivex {
namespace {

// `count` is the key's length, or -1 when the buffer's size was refused. `buffer` is kept whole so
// that a test can also look at what lies behind the key.
struct KeyResult {
    int16_t count = 0;
    std::string buffer;
};

// Calls SoundKey the way the search does: a buffer of blanks as long as the text.
KeyResult KeyOf(std::string_view text) {
    // The size must equal the text's, or SoundKey gives -1. It always has room, as a byte gives at
    // most one digit.
    KeyResult result{0, std::string(text.size(), ' ')};
    SoundKey(text, result.buffer, result.count);
    return result;
}

// `name` becomes part of the test's name, so it must be unique and hold letters and digits only.
// `text` is a std::string so that it can hold a zero byte.
struct SoundKeyCase {
    std::string name;
    std::string text;
    std::string key;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const SoundKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundKeyTable : public testing::TestWithParam<SoundKeyCase> {};

// ASHCRAFT shows the rules: S writes 2, H separates, C writes 2 again, then R, F and T write 6, 1
// and 3, which makes 22613. In JACKSON the C, K and S stand side by side and write a single 2,
// which makes 225.
TEST_P(SoundKeyTable, WritesKeyAndKeepsBlanksBehindIt) {
    const SoundKeyCase& c = GetParam();
    const KeyResult result = KeyOf(c.text);
    ASSERT_EQ(result.count, static_cast<int16_t>(c.key.size()));
    EXPECT_EQ(result.buffer.substr(0, c.key.size()), c.key);
    // The rest of the buffer must be blank to its end: ROBERT has a key of four digits and leaves
    // two blanks.
    EXPECT_EQ(result.buffer.substr(c.key.size()), std::string(c.text.size() - c.key.size(), ' '));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, SoundKeyTable,
    testing::Values(
        SoundKeyCase{"Robert", "ROBERT", "6163"},
        SoundKeyCase{"Rupert", "RUPERT", "6163"},
        SoundKeyCase{"LowerCaseFoldsToUpper", "robert", "6163"},
        SoundKeyCase{"MixedCaseRepeatJoins", "Bb", "1"},
        SoundKeyCase{"HSeparatesEqualCodes", "ASHCRAFT", "22613"},
        SoundKeyCase{"AdjacentEqualCodesJoin", "JACKSON", "225"},
        SoundKeyCase{"Tymczak", "TYMCZAK", "3522"},
        SoundKeyCase{"FirstLetterCodedToo", "PFISTER", "1236"},
        SoundKeyCase{"ApostropheSeparates", "O'BRIEN", "165"},
        SoundKeyCase{"Smith", "SMITH", "253"},
        SoundKeyCase{"Smythe", "SMYTHE", "253"},
        SoundKeyCase{"Schmidt", "SCHMIDT", "253"},
        SoundKeyCase{"WSeparatesEqualCodes", "WASHINGTON", "25235"},
        SoundKeyCase{"Lloyd", "LLOYD", "43"},
        SoundKeyCase{"Lee", "LEE", "4"},
        SoundKeyCase{"VowelsOnly", "AEIOU", ""},
        SoundKeyCase{"SeparatorsOnly", "HOWIE", ""},
        SoundKeyCase{"DoubleLetter", "BB", "1"},
        SoundKeyCase{"BlankSeparates", "B B", "11"},
        SoundKeyCase{"HyphenSeparates", "B-B", "11"},
        SoundKeyCase{"ZeroByteSeparates", std::string("B\0B", 3), "11"},
        SoundKeyCase{"HighByteSeparates", "B\xC9" "B", "11"},
        SoundKeyCase{"DigitActsAsItsCode", "1B", ""},
        SoundKeyCase{"DigitBetweenEqualCodes", "B1B", "1"},
        SoundKeyCase{"OtherDigitDoesNotJoin", "2B", "1"},
        SoundKeyCase{"BytesBesideLettersAreNotLetters", "@[`{", ""},
        SoundKeyCase{"HighBitLettersAreNotLetters",
                     "\xC1\xC2\xC3\xC4\xE1\xE2\xE3\xE4\xF2\xFA", ""}),
    [](const testing::TestParamInfo<SoundKeyCase>& caseInfo) { return caseInfo.param.name; });
// clang-format on

// The comparisons that stop early know the text's own key, and no key one digit off it.
TEST_P(SoundKeyTable, EqualsItsOwnKeyAndNoKeyNextToIt) {
    const SoundKeyCase& c = GetParam();
    EXPECT_TRUE(SoundKeyEquals(c.text, c.key));
    // Only the text's own key is put to RulesOut here. It may let a neighbouring key pass, since
    // it looks at the leading bytes alone.
    EXPECT_FALSE(SoundKeyStart(c.key).RulesOut(c.text));
    // For 6163 the neighbours are 61631, 61636, 616 and 6161. An empty key has only the two longer
    // ones.
    std::vector<std::string> others = {c.key + "1", c.key + "6"};
    if (!c.key.empty()) {
        others.push_back(c.key.substr(0, c.key.size() - 1));
        // A last digit of 1 is changed to 2, as putting 1 there would give the text's own key
        // back.
        others.push_back(c.key.substr(0, c.key.size() - 1) + (c.key.back() == '1' ? "2" : "1"));
    }
    for (const std::string& other : others) {
        EXPECT_FALSE(SoundKeyEquals(c.text, other)) << other;
    }
}

// The buffer's size differs from the text's here too, yet the count is 0 and not -1: an empty text
// is settled before the sizes are compared.
TEST(SoundKey, EmptyTextGivesZeroWithoutTouchingBuffer) {
    std::string buffer = "###";
    // Starts at a value no case expects, so the check shows that SoundKey wrote the count.
    int16_t count = 7;
    SoundKey("", buffer, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer, "###");
}

TEST(SoundKey, BufferOfOtherSizeGivesMinusOneWithoutTouchingIt) {
    // No buffer, one byte short and one byte over. Five bytes would hold the four digits of 6163,
    // so the rule is equal size and not enough room.
    for (const std::size_t size : std::to_array<std::size_t>({0, 5, 7})) {
        std::string buffer(size, '#');
        int16_t count = 7;
        SoundKey("ROBERT", buffer, count);
        EXPECT_EQ(count, -1) << "buffer size " << size;
        EXPECT_EQ(buffer, std::string(size, '#')) << "buffer size " << size;
    }
}

// Each of the 40000 letters writes a digit, more than an int16_t can count, so the key ends at
// 32767 digits and the count must not wrap.
TEST(SoundKey, KeyIsCutAtTheLargestCount) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "BC";
    }
    const KeyResult result = KeyOf(text);
    ASSERT_EQ(result.count, INT16_MAX);
    EXPECT_EQ(result.buffer.substr(0, 4), "1212");
    // Digits at even places are 1 and at odd places 2, so places 32765 and 32766 hold "21".
    EXPECT_EQ(result.buffer.substr(INT16_MAX - 2, 2), "21");
    // The 40000 - 32767 = 7233 places behind the cut must still be blank.
    EXPECT_EQ(result.buffer.substr(INT16_MAX), std::string(text.size() - INT16_MAX, ' '));
}

TEST(SoundKeyEquals, KnowsTheKeyCutAtTheLargestCount) {
    std::string text;
    std::string key;
    for (int i = 0; i < 20000; ++i) {
        text += "BC";
        key += "12";
    }
    // A text whose full key is longer equals the cut key only. One digit more is refused even
    // though the text would go on to give that digit.
    EXPECT_TRUE(SoundKeyEquals(text, key.substr(0, INT16_MAX)));
    EXPECT_FALSE(SoundKeyEquals(text, key.substr(0, INT16_MAX - 1)));
    EXPECT_FALSE(SoundKeyEquals(text, key.substr(0, INT16_MAX + 1)));
}

// An empty alphabet means any byte from 0 to 255. Lengths run from 0 to maxLength, both included,
// so empty texts are drawn as well.
std::string RandomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLength) {
    std::string text(rng() % (maxLength + 1), ' ');
    for (char& byte : text) {
        byte =
            alphabet.empty() ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    return text;
}

TEST(SoundKey, AgreesWithPlainCodingOnRandomTexts) {
    std::mt19937 rng(20240611);
    // The second alphabet is mostly letters of code 1, the digit 1 and separators, so joined and
    // separated repeats come up often.
    const std::string_view alphabets[] = {"", "BbFfPpVv1 -AEHWaehw", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                          "abcdefghijklmnopqrstuvwxyz0123456789 '-"};
    for (int round = 0; round < 4000; ++round) {
        const std::string text = RandomText(rng, alphabets[round % 4], 40);
        const std::string expected = reference::ReferenceSoundKey(text);
        const KeyResult result = KeyOf(text);
        ASSERT_EQ(result.count, static_cast<int16_t>(expected.size())) << text;
        ASSERT_EQ(result.buffer.substr(0, expected.size()), expected) << text;
        ASSERT_EQ(result.buffer.substr(expected.size()),
                  std::string(text.size() - expected.size(), ' '))
            << text;
    }
}

// Keys to hold against a text: its own, ones that differ in one place or in length, and the key
// of another text drawn from the same letters.
std::vector<std::string> KeysNear(const std::string& key, const std::string& other) {
    // The list may hold the same key twice, and `other` may happen to equal `key`, so a caller has
    // to work out for itself which entries are equal.
    std::vector<std::string> keys = {key, key + "2", other, key.substr(0, key.size() / 2)};
    if (!key.empty()) {
        std::string changed = key;
        // The middle digit becomes 5, or 6 if it was 5, so the key always changes: 6163 becomes
        // 6153.
        changed[changed.size() / 2] = changed[changed.size() / 2] == '5' ? '6' : '5';
        keys.push_back(changed);
    }
    return keys;
}

// `ruledOut` is what RulesOut must answer, not whether the keys differ: a key can be wrong and
// still not be ruled out.
struct KeyStartCase {
    const char* text;
    const char* key;
    bool ruledOut;
};

TEST(SoundKeyStart, RulesOutByTheDigitsOfTheFirstEightBytes) {
    static_assert(SoundKeyStart::kLeadingBytes == 8, "the cases below look at eight bytes");
    const KeyStartCase cases[] = {
        {"ROBERTSON", "616325", false},  // its own key
        {"ROBERTSON", "516325", true},   // the first R's digit differs
        {"ROBERTSON", "626325", true},   // the B's digit differs
        {"ROBERTSON", "616335", true},   // the S's digit differs
        {"ROBERTSON", "616326", false},  // ROBERTSO gives 61632: the N is not looked at
        {"ROBERTSON", "6163", true},     // a key shorter than the digits already seen
        {"HOWIE HAYWARD", "1", false},   // no digit in the first eight bytes
        {"ROBERT", "6164", true},        // a short text: its whole key, which is 6163
        {"BOB", "11", false},            // a short text: its whole key, which is 11
        {"BOB", "1", true},
        {"BOB", "111", true},
        {"", "", false},
        {"", "1", true},
        {"1B", "1", true},  // the digit 1 keeps the B from writing
        {"B1BB", "1", false},
    };
    for (const KeyStartCase& c : cases) {
        // A longer text rules a key out unless the key begins with the digits seen so far. A text
        // of eight bytes or fewer has shown its whole key, so the length must agree too, and BOB
        // rules out both 1 and 111.
        EXPECT_EQ(SoundKeyStart(c.key).RulesOut(c.text), c.ruledOut) << c.text << " / " << c.key;
    }
}

TEST(SoundKeyEquals, AgreesWithPlainCodingOnRandomTexts) {
    std::mt19937 rng(19990212);
    const std::string_view alphabets[] = {"", "BbFfPpVv1 -AEHWaehw", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                          "abcdefghijklmnopqrstuvwxyz0123456789 '-", "BT1A"};
    for (int round = 0; round < 5000; ++round) {
        const std::string_view alphabet = alphabets[round % 5];
        // Five alphabets against two lengths: each alphabet meets both. Texts of up to 6 bytes fit
        // in the leading bytes and reach the exact check below, while those of up to 30 mostly
        // test the one-sided promise.
        const std::string text = RandomText(rng, alphabet, round % 2 == 0 ? 6 : 30);
        const std::string ownKey = reference::ReferenceSoundKey(text);
        const std::string otherKey = reference::ReferenceSoundKey(RandomText(rng, alphabet, 12));
        for (const std::string& key : KeysNear(ownKey, otherKey)) {
            // The expected answer comes from comparing the reference keys, since a key from
            // KeysNear may equal the text's own by chance.
            const bool equal = ownKey == key;
            ASSERT_EQ(SoundKeyEquals(text, key), equal) << text << " / " << key;
            const bool ruledOut = SoundKeyStart(key).RulesOut(text);
            // Ruling out an equal key would be an error; failing to rule out a different one is
            // allowed for a longer text.
            ASSERT_TRUE(!ruledOut || !equal) << text << " / " << key;
            // A text no longer than the bytes looked at shows its whole key.
            if (text.size() <= SoundKeyStart::kLeadingBytes) {
                ASSERT_EQ(ruledOut, !equal) << text << " / " << key;
            }
        }
    }
}

}  // namespace
}  // namespace quivex
