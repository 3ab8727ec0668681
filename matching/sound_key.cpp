#include "matching/sound_key.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quivex {
namespace {

constexpr bool IsLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// What each byte turns into: its letter's code character, or the byte itself for a non-letter.
// This is also the value the next byte is compared against.
constexpr std::array<char, 256> MakeCodedBytes() {
    std::array<char, 256> coded{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        if (IsLetter(value)) {
            coded[byte] = SoundCodes[(value & ~0x20) - 'A'];
        } else {
            coded[byte] = static_cast<char>(value);
        }
    }
    return coded;
}

constexpr std::array<char, 256> CodedBytes = MakeCodedBytes();

// 1 for letters whose code is written when it differs from the previous value.
constexpr std::array<int, 256> MakeWritesCode() {
    std::array<int, 256> writes{};
    for (int byte = 0; byte < 256; ++byte) {
        writes[byte] = IsLetter(static_cast<unsigned char>(byte)) && CodedBytes[byte] != '0';
    }
    return writes;
}

constexpr std::array<int, 256> WritesCode = MakeWritesCode();

constexpr int16_t MaxCount = std::numeric_limits<int16_t>::max();

// `replacement` when `take` is 1, `current` when it is 0, without a branch.
char Select(int take, char replacement, char current) {
    return static_cast<char>(current ^ ((current ^ replacement) & -take));
}

}  // namespace

void SoundKey(std::string_view text, std::span<char> keyBuffer, int16_t& count) {
    if (text.empty()) {
        count = 0;
        return;
    }
    if (keyBuffer.size() != text.size()) {
        count = -1;
        return;
    }
    // No branch on the letters, whose codes the processor cannot foresee: the byte at position
    // `written` is always stored, either the new digit or what it held. It lies inside the buffer,
    // as written never passes the position of the byte being coded.
    int16_t written = 0;
    char previous = '\0';
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        const char coded = CodedBytes[value];
        const int writes = WritesCode[value] & static_cast<int>(coded != previous);
        char& slot = keyBuffer[written];
        slot = Select(writes, coded, slot);
        written = static_cast<int16_t>(written + writes);
        previous = coded;
        if (written == MaxCount) {
            break;
        }
    }
    count = written;
}

bool SoundKeyEquals(std::string_view text, std::string_view key) {
    std::size_t written = 0;
    char previous = '\0';
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        const char coded = CodedBytes[value];
        if (WritesCode[value] != 0 && coded != previous) {
            if (written == key.size() || key[written] != coded) {
                return false;
            }
            if (++written == static_cast<std::size_t>(MaxCount)) {
                break;
            }
        }
        previous = coded;
    }
    return written == key.size();
}

SoundKeyStart::SoundKeyStart(std::string_view key) : keyLength_(key.size()) {
    for (std::size_t i = std::min(key.size(), kLeadingBytes); i-- > 0;) {
        leadingDigits_ = leadingDigits_ << 8 | static_cast<unsigned char>(key[i]);
    }
}

// The first bytes are coded as SoundKey codes them, without a branch: the processor cannot
// foresee which of them write a digit. A text no longer than they are has its whole key seen.
bool SoundKeyStart::RulesOut(std::string_view text) const {
    std::uint32_t expected = leadingDigits_;  // the next digit in the low byte
    std::uint32_t differs = 0;
    std::size_t written = 0;
    char previous = '\0';
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kLeadingBytes; ++i) {
        // A NUL in place of the bytes past the text's end writes nothing.
        const auto value = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        const char coded = CodedBytes[value];
        const auto writes = static_cast<std::uint32_t>(WritesCode[value]) &
                            static_cast<std::uint32_t>(coded != previous);
        differs |= writes & static_cast<std::uint32_t>(static_cast<char>(expected) != coded);
        expected >>= 8 * writes;
        written += writes;
        previous = coded;
    }
    const bool wholeKeySeen = text.size() <= kLeadingBytes;
    return differs != 0 || (wholeKeySeen && written != keyLength_);
}

}  // namespace quivex
