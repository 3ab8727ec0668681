/*
 * Checks the conversions between UTF-8 and code page 437 in both directions, and the helpers that
 * recognise UTF-8 and read it one character at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/cp437.h"

namespace quivex {
namespace {

TEST(Cp437Conversion, EveryTextByteComesBackFromItsGlyph) {
    // Starts at 20 hex because lower bytes turn into pictures, which needn't come back: the face
    // of byte 1 becomes a question mark in a later test.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte == 0x7F) {
            continue;  // a control byte, shown as a picture but never text
        }
        const std::string bytes(1, static_cast<char>(byte));
        EXPECT_EQ(Cp437OfUtf8(Utf8OfCp437(bytes)), bytes) << "byte " << byte;
    }
}

struct Conversion {
    std::string_view utf8;
    std::string_view cp437;
};

TEST(Cp437Conversion, LettersItLacksBecomeTheirBaseLetters) {
    // A literal is split after a hex escape when the next letter is itself a hex digit; \xA2 and d
    // written together would be read as one longer escape.
    const Conversion cases[] = {
        {"Zoë Kowalski", "Zo\x89 Kowalski"},
        {"Kraków", "Krak\xA2w"},
        {"Łódź",
         "L\xA2"
         "dz"},
        {"Øystein Šimek", "Oystein Simek"},
        {"Ștefan Țurcan", "Stefan Turcan"},
        {"Ångström", "\x8Fngstr\x94m"},
        {"Ãlvaro Ñuñez",
         "Alvaro \xA5u\xA4"
         "ez"},
        {"Đorđe Ħal", "Dorde Hal"},
        {"Thérèse",
         "Th\x82r\x8A"
         "se"},
        {"e\xCC\x81"
         "cole",
         "ecole"},  // a combining acute after its letter
        {"O’Brien – “Bud”", "O'Brien - \"Bud\""},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(Cp437OfUtf8(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(Cp437Conversion, AnythingElseBecomesAQuestionMark) {
    // A well-formed character with no counterpart gives one mark however many bytes it has, four
    // for the emoji, while the malformed forms here give one for each byte: two for c0 af, three
    // for ed a0 80.
    const Conversion cases[] = {
        {"5 €", "5 ?"},
        {"東京", "??"},
        {"☺ smile", "? smile"},  // the picture of byte 1 is no letter of a name
        {"a\xFF"
         "b",
         "a?b"},
        {"cut \xC3", "cut ?"},
        {"\xC0\xAF overlong", "?? overlong"},
        {"\xED\xA0\x80 surrogate", "??? surrogate"},
        {"\xF0\x9F\x98\x80 emoji", "? emoji"},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(Cp437OfUtf8(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(Cp437Conversion, GlyphsAreUtf8OfEachByte) {
    EXPECT_EQ(Utf8OfCp437("Z\x81rich \xC9\xCD\xBB"), "Zürich ╔═╗");
    // The length is passed because the NUL in front would otherwise end the string.
    EXPECT_EQ(Utf8OfCp437(std::string("\0\x01", 2)), " ☺");
}

TEST(Utf8Text, TellsUtf8FromCodePage437) {
    EXPECT_TRUE(IsUtf8BeyondAscii("Zoë"));
    EXPECT_FALSE(IsUtf8BeyondAscii("Zo\x89"));  // code page 437's ë
    // Pure ASCII is valid UTF-8, so it passes IsUtf8, but it has no character beyond ASCII to pass
    // this.
    EXPECT_FALSE(IsUtf8BeyondAscii("plain"));
    EXPECT_TRUE(IsUtf8("plain"));
    EXPECT_FALSE(IsUtf8("Krak\xA2w"));
}

TEST(Utf8Text, ReadsOneCharacterAtATime) {
    const auto letter = FirstUtf8Character("ürich");
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->code, U'ü');
    EXPECT_EQ(letter->length, 2u);
    const auto emoji = FirstUtf8Character("\xF0\x9F\x98\x80");
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->code, U'\U0001F600');
    EXPECT_FALSE(FirstUtf8Character("\xE2\x96"));  // ends in mid-sequence
    EXPECT_FALSE(FirstUtf8Character("\x80"));
    EXPECT_EQ(Utf8SequenceLength(0xE2), 3u);
    EXPECT_EQ(Utf8SequenceLength(0xC0), 0u);  // could only start an overlong form
}

}  // namespace
}  // namespace quivex
