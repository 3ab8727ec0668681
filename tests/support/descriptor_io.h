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

// A TCP socket listening on 127.0.0.1 at a port the system chose; -1 when it cannot be made.
int ListenOnLoopback();

// The two ends of a connected stream socket, as a board that has its caller holds them; both -1
// when it cannot be made. The one who asked closes them.
struct SocketEnds {
    int door = -1;  // the board's end, which it hands the door
    int caller = -1;
};
// A TCP connection on 127.0.0.1, the door's end the one the board accepted. With `bufferBytes`
// above 0, the door's end's send buffer and the caller's receive buffer are that small, so that a
// caller who stops reading soon holds the door's sends up.
SocketEnds ConnectOnLoopback(int bufferBytes = 0);
// An AF_UNIX socket pair, as a board relays its caller through one; buffers as above.
SocketEnds ConnectUnixPair(int bufferBytes = 0);

enum class SocketKind {
    kUnixPair,     // an AF_UNIX socket pair
    kLoopbackTcp,  // a TCP connection accepted on 127.0.0.1
};
SocketEnds ConnectSockets(SocketKind kind, int bufferBytes = 0);

// SO_LINGER 0: closing the socket then resets the connection instead of ending the stream.
void ResetOnClose(int fd);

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
    // The descriptor, which the object no longer closes.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace quivex::testing
