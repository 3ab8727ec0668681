#pragma once

#include <cstdint>
#include <optional>

namespace quivex {

// The call's own clock: when it started and how long the caller may stay.
struct SessionClock {
    float startTime = 0;  // a ClockSeconds reading
    std::int16_t minutesLeft = 0;
    std::optional<std::int32_t> secondsLeft;  // the drop file's time left, where it gives seconds
};

}  // namespace quivex
