#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
        std::size_t row = 0;
#pragma GCC unroll 5
        for (std::size_t i = 0; i < kLeadingBytes; ++i) {
            // A NUL in place of the bytes past the text's end writes nothing.
            const unsigned char value = i < text.size() ? static_cast<unsigned char>(text[i])
                                                        : static_cast<unsigned char>(0);
            row = next_[row + kinds_[value]];
        }
        const std::size_t state = row / kRow;
        // A text no longer than the bytes looked at has had its whole key seen.
        const bool wholeKeySeen = text.size() <= kLeadingBytes;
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
    // A state's row in next_: a power of two past kByteKinds, so that each entry can hold the
    // next state's row itself and a byte costs no multiplication.
    static constexpr std::size_t kRow = 16;

    static std::size_t StateOf(std::size_t written, std::size_t previous);
    static std::size_t NextState(std::size_t state, std::size_t kind, std::string_view key);

    std::size_t keyLength_;
    std::array<std::uint8_t, 256> kinds_;               // the kind of every byte
    std::array<std::uint16_t, kStates * kRow> next_{};  // the state's row after a byte of a kind
};

}  // namespace quivex
