/*
 * Moves bytes over descriptors with poll around read and write, and builds connected stream
 * sockets for tests. The socket makers report failure with -1 instead of throwing. While a TCP
 * connection is being built, OwnedFd holds its sockets, so an early return closes them; Release
 * then passes the finished end to the asker.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/descriptor_io.h"

namespace quivex::testing {
namespace {

// The port stays 0, which lets bind choose a free one; ConnectOnLoopback must ask getsockname for
// it before it can connect.
sockaddr_in AnyLoopbackPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Listen(int fd) {
    const sockaddr_in address = AnyLoopbackPort();
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
           listen(fd, 1) == 0;
}

void SetBuffer(int fd, int option, int bytes) {
    setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
}

}  // namespace

void ThrowSystemError(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool ReadAvailable(int fd, int waitMs, std::string& into) {
    pollfd ready{fd, POLLIN, 0};
    // A timeout or an interrupted poll returns true as well: nothing was read, but the stream has
    // not ended.
    if (poll(&ready, 1, waitMs) <= 0) {
        return true;
    }
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            into.append(chunk.data(), static_cast<std::size_t>(n));
            pollfd more{fd, POLLIN, 0};
            // Looks before reading again, since a read on a drained blocking descriptor would
            // hang. A hang-up also wakes poll, so the next read finds the end and the call returns
            // false with the earlier bytes already in `into`.
            if (poll(&more, 1, 0) > 0) {
                continue;
            }
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 is the end of the stream, and so is an error such as the EIO a Linux
        // pseudo-terminal gives after its other side closes.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        } else {
            // Reached when there is no room or a signal interrupted the write. One wait is short,
            // but the number of retries has no limit.
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, kPollStepMs);
        }
    }
}

int ListenOnLoopback() {
    OwnedFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.IsOpen() || !Listen(listener.Get())) {
        return -1;
    }
    return listener.Release();
}

SocketEnds ConnectOnLoopback(int bufferBytes) {
    const OwnedFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    OwnedFd caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (bufferBytes > 0) {
        // Buffer sizes are set before listen and connect because TCP settles its window scaling in
        // the handshake.
        SetBuffer(listener.Get(), SO_SNDBUF, bufferBytes);  // the accepted end inherits it
        SetBuffer(caller.Get(), SO_RCVBUF, bufferBytes);
    }
    sockaddr_in address{};
    socklen_t size = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    // The connection completes in the listener's queue, so one thread can connect first and accept
    // afterwards.
    if (!Listen(listener.Get()) || getsockname(listener.Get(), any, &size) != 0 ||
        connect(caller.Get(), any, size) != 0) {
        return {};
    }
    const int accepted = accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
        return {};
    }
    return {accepted, caller.Release()};
}

SocketEnds ConnectUnixPair(int bufferBytes) {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return {};
    }
    if (bufferBytes > 0) {
        SetBuffer(ends[0], SO_SNDBUF, bufferBytes);
        SetBuffer(ends[1], SO_RCVBUF, bufferBytes);
    }
    return {ends[0], ends[1]};
}

SocketEnds ConnectSockets(SocketKind kind, int bufferBytes) {
    return kind == SocketKind::kUnixPair ? ConnectUnixPair(bufferBytes)
                                         : ConnectOnLoopback(bufferBytes);
}

void ResetOnClose(int fd) {
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the new one is taken; without the
        // self-check, a self-move would close the one to be kept.
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void OwnedFd::Close() {
    if (fd_ >= 0) {
        close(fd_);
        // Makes a second Close, or the destructor after it, do nothing; the system may have given
        // the old number to another descriptor by then.
        fd_ = -1;
    }
}

}  // namespace quivex::testing
