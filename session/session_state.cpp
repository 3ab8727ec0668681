/*
 * Reads the bound host's clock, so a HostBinding must be alive; 01:02:03.50 gives 3723.5.
 */
#include "session/session_state.h"

#include "session/host.h"

namespace quivex {

float ClockSeconds() {
    const platform::TimeOfDay now = Host().clock.Now();
    return static_cast<float>((now.hours * 60 + now.minutes) * 60 + now.seconds) +
           static_cast<float>(now.hundredths) / 100.0f;
}

}  // namespace quivex
