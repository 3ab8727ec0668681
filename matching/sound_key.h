#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace quivex {

// Table of code characters for A..Z.
inline constexpr std::string_view SoundCodes = "01230120022455012623010202";

// Writes the sound key of `text` into the first `count` bytes of `keyBuffer`, whose size must equal
// text's. count: 0 for empty text (buffer untouched), -1 when sizes differ (buffer untouched).
// A key longer than 32767 digits is cut there, as count cannot hold more.
void SoundKey(std::string_view text, std::span<char> keyBuffer, int16_t& count);

// Whether the key SoundKey makes of `text` is `key`, found digit by digit up to the first that
// differs, with no key made.
bool SoundKeyEquals(std::string_view text, std::string_view key);

// The first digits of one sound key, to tell at little cost that a text has another key: the
// search asks it of every record, so that most of them need no key of their own.
class SoundKeyStart {
public:
    explicit SoundKeyStart(std::string_view key);
    // True when the digits that the first bytes of `text` code to show that SoundKey's key of it
    // is not the key given; false proves nothing.
    bool RulesOut(std::string_view text) const {
        std::array<std::uint8_t, kLeadingBytes> leading{};
        std::copy_n(text.begin(), std::min(text.size(), kLeadingBytes), leading.begin());
        return RulesOutAt(leading.data(), text.size());
    }
    // The same for the `length` bytes at `bytes`, of which kLeadingBytes can be read whatever the
    // length: a field in its record, as the search asks it of every one.
    bool RulesOutAt(const std::uint8_t* bytes, std::size_t length) const {
        static_assert(kLeadingBytes == 5, "four bytes and one");
        std::uint32_t firstFour = 0;
        std::memcpy(&firstFour, bytes, sizeof firstFour);
        if constexpr (std::endian::native == std::endian::big) {
            firstFour = __builtin_bswap32(firstFour);
        }
        std::uint64_t leading = firstFour | std::uint64_t{bytes[4]} << 32;
        // A NUL in place of the bytes past the text's end writes nothing.
        leading &= (std::uint64_t{1} << 8 * std::min(length, kLeadingBytes)) - 1;
        std::size_t state = afterPair_[pairKinds_[leading & 0xFFFF]];
        state = afterPair_[state * kPairRow + pairKinds_[leading >> 16 & 0xFFFF]];
        state = afterByte_[state * kRow + kinds_[leading >> 32 & 0xFF]];
        // A text no longer than the bytes looked at has had its whole key seen.
        const bool wholeKeySeen = length <= kLeadingBytes;
        return state == kDiffers || (wholeKeySeen && state / kPreviousValues != keyLength_);
    }

    static constexpr std::size_t kLeadingBytes = 5;  // the bytes of a text looked at

private:
    // A separator, the six letter codes, the six digits that stand for them.
    static constexpr std::size_t kByteKinds = 13;
    // What the last byte left for the next to be compared with: a separator or a code.
    static constexpr std::size_t kPreviousValues = 7;
    // How many of the key's digits the bytes so far wrote, by previous value; and the last, after
    // a digit the key does not have.
    static constexpr std::size_t kStates = (kLeadingBytes + 1) * kPreviousValues + 1;
    static constexpr std::size_t kDiffers = kStates - 1;
    // A state's row in afterByte_, by the kind of byte; and in afterPair_, by the kinds of two
    // bytes, the first in steps of kRow: powers of two past kByteKinds, so that a row costs no
    // multiplication.
    static constexpr std::size_t kRow = 16;
    static constexpr std::size_t kPairRow = kRow * kRow;

    static std::size_t StateOf(std::size_t written, std::size_t previous);
    static std::size_t NextState(std::size_t state, std::size_t kind, std::string_view key);

    std::size_t keyLength_;
    std::array<std::uint8_t, 256> kinds_;  // the kind of every byte
    // The kinds of two bytes side by side, the first byte lowest, as afterPair_ takes them.
    const std::uint8_t* pairKinds_;
    // The state after a byte, and after two bytes at once: the first four bytes take two steps
    // that each wait for the one before, not four.
    std::array<std::uint8_t, kStates * kRow> afterByte_{};
    std::array<std::uint8_t, kStates * kPairRow> afterPair_{};
};

}  // namespace quivex
