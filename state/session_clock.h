#pragma once

#include <cstdint>

namespace quivex {

// The call's own clock: when it started and how long the caller may stay.
struct SessionClock {
    float startTime = 0;  // a ClockSeconds reading
    std::int16_t minutesLeft = 0;
};

}  // namespace quivex
