#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quivex {

// The highest score MatchScore(text1, text2) could give, from the bytes the two texts share
// regardless of order: every run pairs equal bytes, so no score exceeds it. Prepared once for a
// text 1, it is cheap enough to skip the score of texts that cannot reach a threshold.
class ScoreCeiling {
public:
    explicit ScoreCeiling(std::string_view text1);
    std::int16_t For(std::string_view text2);

private:
    std::array<std::uint32_t, 256> counts_{};
    std::array<std::uint32_t, 256> taken_{};  // all zero between calls
    std::size_t length1_;
};

}  // namespace quivex
