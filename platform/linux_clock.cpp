/*
 * Takes the time of day from the wall clock in local time, and durations from the monotonic clock,
 * which setting the time does not move.
 */
#include "platform/linux_clock.h"

#include <sys/time.h>

#include <ctime>

namespace quivex::platform::host {

TimeOfDay LinuxClock::Now() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // Microseconds are cut, not rounded: 999,999 gives 99, never 100.
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(now.tv_usec / 10000)};
}

double LinuxClock::SteadySeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace quivex::platform::host
