#pragma once

namespace quivex::platform {

// The time of day as the system clock gives it, to the hundredth of a second.
struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeOfDay Now() = 0;
};

}  // namespace quivex::platform
