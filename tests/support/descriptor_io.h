#pragma once

// Reads and writes on the descriptors that join a test to the programs it starts: terminals,
// pipes and sockets.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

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

// A descriptor that the object closes when it goes, unless it was closed before.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { Close(); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;

    // -1 when closed.
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

private:
    int fd_ = -1;
};

}  // namespace quivex::testing
