#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quivex {

// Whether MatchScore(text1, text2) could reach a threshold, judged from the lengths and from the
// bytes the two texts share regardless of order: every run pairs equal bytes, so no score exceeds
// that count. Prepared once for a text 1, it is cheap enough to skip the score of texts that
// cannot reach it.
class ScoreCeiling {
public:
    explicit ScoreCeiling(std::string_view text1);
    bool CanReach(std::string_view text2, std::int16_t threshold);

private:
    std::int16_t SharedBytesCeiling(std::string_view text2, std::size_t lengthSum);

    std::array<std::uint32_t, 256> counts_{};
    std::array<std::uint32_t, 256> taken_{};  // all zero between calls
    std::size_t length1_;
};

}  // namespace quivex
