#include "text/cp437.h"

#include <algorithm>

namespace quivex {
namespace {

constexpr char kUnknown = '?';

// The base letters of Latin-1's letters from U+00C0 on and of Latin Extended-A, up to U+017F;
// '?' where the character is no letter. Those with a glyph of their own never get here.
constexpr char32_t kFirstLatinLetter = 0xC0;
// The place in the string is the character's distance from U+00C0, so a letter added or dropped
// would shift all that follow. "Ł", U+0141, is 129 places on: the second letter of the fifth row,
// "L".
constexpr std::string_view kLatinBaseLetters =
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY?s"
    "aaaaaaaceeeeiiiidnooooo?ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Letters and marks outside those blocks that names are written with.
struct Stand {
    char32_t code;
    char byte;
};
// Not in order of code, so StandInFor goes through it one by one.
constexpr std::array<Stand, 16> kOtherStands = {{
    {0x0218, 'S'},
    {0x0219, 's'},
    {0x021A, 'T'},
    {0x021B, 't'},  // Romanian comma below
    {0x2010, '-'},
    {0x2011, '-'},
    {0x2012, '-'},
    {0x2013, '-'},  // hyphens and dashes
    {0x2014, '-'},
    {0x2212, '-'},  //
    {0x2018, '\''},
    {0x2019, '\''},
    {0x201B, '\''},  // typeset quotes, as in O'Brien
    {0x201C, '"'},
    {0x201D, '"'},
    {0x201F, '"'},
}};

constexpr bool IsCombiningMark(char32_t code) {
    return code >= 0x0300 && code <= 0x036F;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The glyphs of bytes 128-255, each with its byte, in the order of their characters.
struct Glyph {
    char32_t code;
    char byte;
};
const std::array<Glyph, 128>& GlyphsByCode() {
    static const auto glyphs = [] {
        std::array<Glyph, 128> sorted{};
        // Bytes below 0x80 are left out because Cp437OfCharacter answers for ASCII before it looks
        // here.
        for (std::size_t byte = 0x80; byte < kCp437Glyphs.size(); ++byte) {
            // The result is used unchecked, so each of these glyphs must be well-formed UTF-8.
            sorted[byte - 0x80] = {FirstUtf8Character(kCp437Glyphs[byte])->code,
                                   static_cast<char>(byte)};
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
        return sorted;
    }();
    return glyphs;
}

std::optional<char> GlyphByte(char32_t code) {
    const std::array<Glyph, 128>& glyphs = GlyphsByCode();
    const auto* found = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                         [](const Glyph& g, char32_t c) { return g.code < c; });
    // lower_bound stops at the first glyph not below the code, which may be a different character
    // or the end.
    return found != glyphs.end() && found->code == code ? std::optional<char>(found->byte)
                                                        : std::nullopt;
}

char StandInFor(char32_t code) {
    if (code >= kFirstLatinLetter && code - kFirstLatinLetter < kLatinBaseLetters.size()) {
        return kLatinBaseLetters[code - kFirstLatinLetter];
    }
    const auto* stand = std::find_if(kOtherStands.begin(), kOtherStands.end(),
                                     [code](const Stand& s) { return s.code == code; });
    return stand == kOtherStands.end() ? kUnknown : stand->byte;
}

}  // namespace

std::string Utf8OfCp437(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, a byte from 128 on would be a negative index without the cast.
        text += kCp437Glyphs[static_cast<unsigned char>(byte)];
    }
    return text;
}

// Gives 0 for bytes that cannot start a character: continuation bytes, 0xC0 and 0xC1, which could
// only begin overlong forms, and those from 0xF5 on, which would pass U+10FFFF.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

std::optional<Utf8Character> FirstUtf8Character(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 0 || length > text.size()) {
        return std::nullopt;
    }
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = lead & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(next)) {
            return std::nullopt;
        }
        // For "é", bytes C3 A9, the lead leaves 3 and the next byte 0x29, so the code is 3 * 64 +
        // 0x29 = 0xE9.
        code = code << 6 | (next & 0x3Fu);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses characters written longer than they need, as E0 80 AF for "/", and the surrogates,
    // which are no characters.
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Character{code, length};
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto character = FirstUtf8Character(text);
        if (!character) {
            return false;
        }
        text.remove_prefix(character->length);
    }
    return true;
}

bool IsUtf8BeyondAscii(std::string_view text) {
    const bool beyondAscii = std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && IsUtf8(text);
}

std::optional<char> Cp437OfCharacter(char32_t code) {
    if (code < 0x80) {
        return static_cast<char>(code);
    }
    // A mark gives no byte at all rather than "?", so "e" followed by U+0301 becomes a plain "e".
    if (IsCombiningMark(code)) {
        return std::nullopt;
    }
    // The glyph has to come first: "é" has its own byte 0x82, but the table of base letters would
    // make it "e".
    return GlyphByte(code).value_or(StandInFor(code));
}

std::string Cp437OfUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        const auto character = FirstUtf8Character(text);
        if (!character) {
            bytes += kUnknown;
            // Only one byte is skipped, so that a good character right after a bad byte is still
            // read. A sequence cut short, as E2 82 at the end, gives one "?" for each of its
            // bytes.
            text.remove_prefix(1);
            continue;
        }
        if (const auto byte = Cp437OfCharacter(character->code)) {
            bytes += *byte;
        }
        text.remove_prefix(character->length);
    }
    return bytes;
}

}  // namespace quivex
