#pragma once

// Code page 437, the door's character set, and UTF-8, the one of the terminals and files around
// it: one conversion both ways, for the console, the caller's line, the log and the tool.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quivex {

// The glyph of every byte on a PC text screen (code page 437), as UTF-8. Byte 0 shows blank.
// Bytes 1-31 and 127 are drawn as pictures on a PC screen, but are control bytes in a text.
inline constexpr std::array<std::string_view, 256> kCp437Glyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  "►",  "◄", "↕",
    "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",  "$", "%",
    "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5",  "6",  "7", "8",
    "9", ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F", "G", "H",  "I",  "J", "K",
    "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[",  "\\", "]", "^",
    "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",  "o",  "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂", "Ç", "ü",  "é",  "â", "ä",
    "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö",  "ò",  "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",  "¿",  "⌐", "¬",
    "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║",  "╗",  "╝", "╜",
    "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═",  "╬",  "╧", "╨",
    "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α",  "ß",  "Γ", "π",
    "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±", "≥", "≤",  "⌠",  "⌡", "÷",
    "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// The bytes as UTF-8, each byte as its glyph.
std::string Utf8OfCp437(std::string_view bytes);

// How many bytes the UTF-8 sequence that starts with `lead` takes; 0 when no sequence starts so.
std::size_t Utf8SequenceLength(unsigned char lead);

// The character that the UTF-8 sequence at the start of `text` encodes, and its length. None when
// it is not a whole, shortest-form sequence of a character (a text that ends in mid-sequence
// included).
struct Utf8Character {
    char32_t code;
    std::size_t length;
};
std::optional<Utf8Character> FirstUtf8Character(std::string_view text);

// Whether the text is UTF-8 throughout.
bool IsUtf8(std::string_view text);
// Whether the text is UTF-8 and uses it: valid, with a byte over 127. A code page 437 text with
// letters beyond ASCII almost never is.
bool IsUtf8BeyondAscii(std::string_view text);

// The code page 437 byte that stands for the character: ASCII as it is, a glyph of bytes 128-255
// as its byte, a letter that code page 437 lacks as its base letter (ł as l, Ø as O), anything
// else as '?'. None for a combining mark: the letter before it stands for both.
std::optional<char> Cp437OfCharacter(char32_t code);

// The UTF-8 text in code page 437, character by character as above; each byte that is not part of
// a UTF-8 sequence becomes '?'.
std::string Cp437OfUtf8(std::string_view text);

}  // namespace quivex
