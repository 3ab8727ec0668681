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

constexpr std::size_t kCodes = 6;  // the codes 1 to 6 that a key is made of

// What a byte is to the start of a key: 0 for a separator (a vowel, H, W, Y or a byte that is
// neither a letter nor one of the digits 1 to 6), 1 to 6 for a letter with that code, 7 to 12 for
// the digits 1 to 6, which write nothing but keep a letter of their code after them from writing.
constexpr std::array<std::uint8_t, 256> MakeByteKinds() {
    std::array<std::uint8_t, 256> kinds{};
    for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        if (IsLetter(value)) {
            kinds[byte] = static_cast<std::uint8_t>(CodedBytes[byte] - '0');
        } else if (value >= '1' && value <= '6') {
            kinds[byte] = static_cast<std::uint8_t>(kCodes + value - '0');
        }
    }
    return kinds;
}

constexpr std::array<std::uint8_t, 256> ByteKinds = MakeByteKinds();

// For every two bytes, the first the low byte of the index, the kind of the first in steps of 16
// and that of the second.
const std::array<std::uint8_t, 256 * 256>& PairKinds() {
    static const auto kinds = [] {
        std::array<std::uint8_t, 256 * 256> made{};
        for (std::size_t second = 0; second < 256; ++second) {
            for (std::size_t first = 0; first < 256; ++first) {
                made[second * 256 + first] =
                    static_cast<std::uint8_t>(ByteKinds[first] * 16 + ByteKinds[second]);
            }
        }
        return made;
    }();
    return kinds;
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

// The bytes lead from state to state with no branch on them, which the processor could not
// foresee.
SoundKeyStart::SoundKeyStart(std::string_view key)
    : keyLength_(key.size()), kinds_(ByteKinds), pairKinds_(PairKinds().data()) {
    static_assert(kStates <= 256 && kRow == 16, "a state fits in a byte, a pair of kinds too");
    for (std::size_t state = 0; state < kStates; ++state) {
        for (std::size_t kind = 0; kind < kByteKinds; ++kind) {
            afterByte_[state * kRow + kind] =
                static_cast<std::uint8_t>(NextState(state, kind, key));
        }
    }
    for (std::size_t state = 0; state < kStates; ++state) {
        for (std::size_t first = 0; first < kByteKinds; ++first) {
            const std::size_t between = afterByte_[state * kRow + first];
            for (std::size_t second = 0; second < kByteKinds; ++second) {
                afterPair_[state * kPairRow + first * kRow + second] =
                    afterByte_[between * kRow + second];
            }
        }
    }
}

std::size_t SoundKeyStart::StateOf(std::size_t written, std::size_t previous) {
    return written * kPreviousValues + previous;
}

// The state after a byte of `kind`, as SoundKey codes it: kDiffers keeps every byte; past the
// digits looked at, the key's own length decides.
std::size_t SoundKeyStart::NextState(std::size_t state, std::size_t kind, std::string_view key) {
    if (state == kDiffers) {
        return state;
    }
    const std::size_t written = state / kPreviousValues;
    const std::size_t previous = state % kPreviousValues;
    if (kind == 0 || kind > kCodes) {
        return StateOf(written, kind == 0 ? 0 : kind - kCodes);  // no digit written
    }
    if (kind == previous) {
        return state;  // joined to the same code before it
    }
    if (written < std::min(key.size(), kLeadingBytes)) {
        return key[written] == static_cast<char>('0' + kind) ? StateOf(written + 1, kind)
                                                             : kDiffers;
    }
    return written < key.size() ? StateOf(written, kind) : kDiffers;
}

}  // namespace quivex
