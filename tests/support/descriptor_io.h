#pragma once

// Reads and writes on the descriptors that join a test to the programs it starts: terminals,
// pipes and sockets.

#include <chrono>
#include <string>
#include <string_view>

namespace quivex::testing {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long one look at a descriptor may block while a wait also watches something else.
inline constexpr int kPollStepMs = 10;

// Throws std::runtime_error with `what` and the system's text for the last error.
[[noreturn]] void ThrowSystemError(const std::string& what);

// The milliseconds left until `deadline`, 0 once it has passed.
int RemainingMs(Clock::time_point deadline);

// Appends everything readable on `fd` now, after waiting up to `waitMs` for it; false once the
// stream has ended (the other side is closed, or hung up).
bool ReadAvailable(int fd, int waitMs, std::string& into);

// Writes all of `bytes`, waiting for room; stops quietly when the other side has gone (what it
// missed shows in the test's expectations).
void WriteAll(int fd, std::string_view bytes);

// Closes `fd` when it is open, and marks it closed.
void CloseIfOpen(int& fd);

}  // namespace quivex::testing
