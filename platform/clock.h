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
    // Seconds from a fixed moment, never set back: for measuring how long something took.
    virtual double SteadySeconds() = 0;
};

// Seconds since midnight, to the hundredth, as the session's clocks count them.
inline float ClockSeconds(Clock& clock) {
    const TimeOfDay now = clock.Now();
    return static_cast<float>((now.hours * 60 + now.minutes) * 60 + now.seconds) +
           static_cast<float>(now.hundredths) / 100.0f;
}

}  // namespace quivex::platform
