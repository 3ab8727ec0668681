#include "matching/sound_key.h"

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
    for (std::size_t byte = 0; byte < coded.size(); ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        if (IsLetter(value)) {
            coded[byte] = SoundCodes[static_cast<std::size_t>((value & ~0x20) - 'A')];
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
    for (std::size_t byte = 0; byte < writes.size(); ++byte) {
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
        char& slot = keyBuffer[static_cast<std::size_t>(written)];
        slot = Select(writes, coded, slot);
        written = static_cast<int16_t>(written + writes);
        previous = coded;
        if (written == MaxCount) {
            break;
        }
    }
    count = written;
}

}  // namespace quivex
