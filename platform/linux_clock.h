/*
 * Implements the Clock interface with the system's wall and monotonic clocks.
 */
#pragma once

#include "platform/clock.h"

namespace quivex::platform::host {

class LinuxClock : public Clock {
public:
    TimeOfDay Now() override;
    double SteadySeconds() override;
};

}  // namespace quivex::platform::host
